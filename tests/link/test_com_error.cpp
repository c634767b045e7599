/*
 * Tests the EComPort exception and com_error_text: each error code maps to a fixed English text,
 * and a system code other than -1 adds a "(win error code: N)" suffix. A fixture compiles a
 * message catalogue with msgfmt into a temporary folder and switches the messages locale, so the
 * texts and the suffix come out translated. A translated suffix that holds conversions other than
 * %d is not used.
 */
#include "link/com_error.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>

#include "link/message_catalogue.h"

namespace hxt {
namespace {

TEST(EComPort, TheMessageIsTheTextOfTheCodeWithTheSystemCode) {
  struct Case {
    int code, system_code;
    const char* message;
  };
  // Codes 14, 18 and 22 take -1 as system code and get no suffix; the rows with a system code show
  // it after the text.
  const Case cases[] = {
      {1, 2, "Unable to open com port (win error code: 2)"},
      {3, 5, "ReadFile function failed (win error code: 5)"},
      {5, 9, "PurgeComm function failed (win error code: 9)"},
      {7, 25, "SetCommState function failed (win error code: 25)"},
      {8, 9, "SetCommTimeouts failed (win error code: 9)"},
      {9, 9, "SetupComm function failed (win error code: 9)"},
      {10, 5, "ClearCommError function failed (win error code: 5)"},
      {11, 5, "GetCommModemStatus function failed (win error code: 5)"},
      {14, -1, "Cannot set property while connected"},
      {18, -1, "Link (un)registration failed"},
      {22, -1, "A component is linked to OnRxBuf event"},
      {23, 2, "Registry error (win error code: 2)"},
  };
  for (const Case& c : cases) {
    const EComPort e(c.code, c.system_code);
    EXPECT_STREQ(e.what(), c.message);
    EXPECT_EQ(e.ErrorCode(), c.code);
    EXPECT_EQ(e.SystemErrorCode(), c.system_code);
  }
}

TEST(EComPort, EveryCodeHasAText) {
  // Codes 1 to 23 all have a text; 0 and 24, just outside that range, give an empty string.
  for (int code = 1; code <= 23; ++code) EXPECT_STRNE(com_error_text(code), "") << code;
  EXPECT_STREQ(com_error_text(0), "");
  EXPECT_STREQ(com_error_text(24), "");
}

// A catalogue compiled from a .po in a temporary locale folder, for the made-up language "xx".
// glibc takes the language from LANGUAGE, but ignores it while the messages locale is "C";
// C.UTF-8 is a locale of its own name that every glibc system has, so it lets LANGUAGE count.
class CportCatalogue : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const QString messages = dir_.filePath("xx/LC_MESSAGES");
    ASSERT_TRUE(QDir().mkpath(messages));
    const QString po = dir_.filePath("cport.po");
    QFile file(po);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The header entry under the empty msgid declares UTF-8, the encoding of the translated texts
    // below.
    file.write(
        "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
        "msgid \"Unable to open com port\"\nmsgstr \"Port lässt sich nicht öffnen\"\n\n"
        "msgid \" (win error code: %d)\"\nmsgstr \" (Systemfehler %d)\"\n");
    file.close();
    // A missing msgfmt or a .po it rejects fails the setup here.
    ASSERT_EQ(QProcess::execute("msgfmt", {"-o", messages + "/cport.mo", po}), 0);

    // The domain is bound to the temporary root, whose xx/LC_MESSAGES/cport.mo layout is where
    // gettext looks for language xx.
    bind_cport_domain(QFile::encodeName(dir_.path()).toStdString());
    setenv("LANGUAGE", "xx", 1);
    ASSERT_NE(setlocale(LC_MESSAGES, "C.UTF-8"), nullptr);
  }
  void TearDown() override {
    // Restores the environment so that later tests see the English texts.
    unsetenv("LANGUAGE");
    setlocale(LC_MESSAGES, "C");
  }

  QTemporaryDir dir_;
};

TEST_F(CportCatalogue, TextsAndTheSuffixAreTranslated) {
  // The text and the suffix are looked up separately, and the translated suffix is used as the
  // format for 16.
  EXPECT_STREQ(EComPort(1, 16).what(), "Port lässt sich nicht öffnen (Systemfehler 16)");
  // A text the catalogue lacks stays English.
  EXPECT_STREQ(EComPort(18, -1).what(), "Link (un)registration failed");
}

TEST_F(CportCatalogue, ASuffixWithOtherConversionsIsNotUsedAsAFormat) {
  const QString po = dir_.filePath("bad.po");
  QFile file(po);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The translated suffix asks for %s and %n besides %d, and the expected message keeps the
  // English suffix.
  file.write(
      "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
      "msgid \" (win error code: %d)\"\nmsgstr \" (%s %d %n)\"\n");
  file.close();
  const QString bad = dir_.filePath("bad");
  ASSERT_TRUE(QDir().mkpath(bad + "/xx/LC_MESSAGES"));
  ASSERT_EQ(QProcess::execute("msgfmt", {"--no-hash", "-o", bad + "/xx/LC_MESSAGES/cport.mo", po}),
            0);
  // Rebinding the domain points lookups at the bad catalogue, which has no text for code 3, so the
  // text stays English too.
  bind_cport_domain(QFile::encodeName(bad).toStdString());
  EXPECT_STREQ(EComPort(3, 5).what(), "ReadFile function failed (win error code: 5)");
}

}  // namespace
}  // namespace hxt
