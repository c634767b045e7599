// Runs the setpoint assistant page in headless Chromium with its inputs in the address and reads
// the proposals back from the rendered document.
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

QString page_file() {
  return QCoreApplication::applicationDirPath() + "/setpoint assistant/hx_index.html";
}

// The page's document after its script has run, or empty with `failure` set.
QString render(const QString& query, std::string& failure) {
  QString chromium = QStandardPaths::findExecutable("chromium");
  if (chromium.isEmpty()) {
    failure = "chromium is not installed (scripts/setup installs Debian's chromium package)";
    return {};
  }
  QTemporaryDir profile;
  if (!profile.isValid()) {
    failure = "no temporary folder for the browser profile";
    return {};
  }
  QUrl url = QUrl::fromLocalFile(page_file());
  url.setQuery(query);
  QProcess browser;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("HOME", profile.path());
  browser.setProcessEnvironment(environment);
  browser.start(chromium,
                {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile.filePath("profile"), "--virtual-time-budget=5000",
                 "--dump-dom", url.toString(QUrl::FullyEncoded)});
  if (!browser.waitForFinished(120000)) {
    browser.kill();
    browser.waitForFinished();
    failure = "chromium did not finish";
    return {};
  }
  if (browser.exitStatus() != QProcess::NormalExit || browser.exitCode() != 0) {
    failure = "chromium failed: " + browser.readAllStandardError().right(2000).toStdString();
    return {};
  }
  return QString::fromUtf8(browser.readAllStandardOutput());
}

// Text of the element with the given id (elements used here hold plain text only).
QString text_of(const QString& dom, const QString& id) {
  QRegularExpression element("id=\"" + id + "\"[^>]*>([^<]*)<");
  QRegularExpressionMatch match = element.match(dom);
  return match.hasMatch() ? match.captured(1).trimmed() : QStringLiteral("<no element %1>").arg(id);
}

// The document without its script, so a stray "NaN" or "undefined" can only be rendered text.
QString without_script(QString dom) {
  return dom.remove(
      QRegularExpression("<script>.*</script>", QRegularExpression::DotMatchesEverythingOption));
}

bool shows_bad_number(const QString& dom) {
  QString shown = without_script(dom);
  return shown.contains("NaN") || shown.contains("Infinity") || shown.contains("undefined");
}

struct Proposal {
  const char* query;
  const char* let_through;    // A
  const char* trip;           // as the relay's table writes it
  const char* trip_current;   // A
  const char* voltage;        // entry of the voltage list, or "none"
  const char* vn_trip_level;  // as the program's status bar writes it, with the product
};

// Worked by hand: I = V / (sqrt(3) R); highest level <= 0.2 I; largest entry with
// entry x factor <= I_trip x R.
const Proposal proposals[] = {
    // 4160 / (1.7321 x 240) = 10.01 A, limit 2.00 A; ZAVI 5 A: 40 % = 2.0 A; 2.0 x 240 = 480 V.
    {"model=dx410&vll=4160&ohms=240&ct=zavi", "10.01", "40 %", "2.00", "340",
     "Vn Trip Level: 340 x 1 V = 340 V"},
    // KT-RG40-Q 30 A: 6 % = 1.8 A (8 % = 2.4 A is too high); 1.8 x 240 = 432 V.
    {"model=dx410&vll=4160&ohms=240&ct=ktrg40q", "10.01", "6 %", "1.80", "340",
     "Vn Trip Level: 340 x 1 V = 340 V"},
    // R = 13800 / (1.7321 x 20) = 398.37 ohm, limit 4.0 A; 10 % of 30 A = 3.0 A; 1195.1 V.
    {"model=dx410hv&vll=13800&amps=20&ct=ktrg40q&sr=100", "20.00", "10 %", "3.00", "1000",
     "Vn Trip Level: 1000 x 1 V = 1000 V"},
    // Same with the 200 K sensing resistor: 500 x 2 = 1000 <= 1195.1 < 650 x 2.
    {"model=dx410hv&vll=13800&amps=20&ct=ktrg40q&sr=200", "20.00", "10 %", "3.00", "500",
     "Vn Trip Level: 500 x 2 V = 1000 V"},
    // 415 / (1.7321 x 12) = 19.97 A, limit 3.99 A; DX-410AU ZAVI column: 3 A; 3 x 12 = 36 V.
    {"model=dx410au&vll=415&ohms=12&ct=zavi&sr=20", "19.97", "3 A", "3.00", "20",
     "Vn Trip Level: 20 x 1 V = 20 V"},
    // DX-410AU KT-RG40-Q column: 3.0 A (4.5 A too high).
    {"model=dx410au&vll=415&ohms=12&ct=ktrg40q", "19.97", "3.0 A", "3.00", "20",
     "Vn Trip Level: 20 x 1 V = 20 V"},
    // With factor 5 even 20 x 5 = 100 V is above 36 V.
    {"model=dx410au&vll=415&ohms=12&ct=zavi&sr=100", "19.97", "3 A", "3.00", "none",
     "lowest: 20 x 5 V = 100 V"},
    // Other CT, 50 A primary, 5 A secondary on the 5 A terminals: full scale 50 A. The limit is
    // exactly 5.0 A and 10 % = 5.0 A does not exceed it. R = 96.07 ohm, 480.4 V.
    {"model=mrx7410&vll=4160&amps=25&ct=other&primary=50&secondary=5&connection=5a", "25.00",
     "10 %", "5.00", "340", "Vn Trip Level: 340 x 1 V = 340 V"},
    // Sensitive terminals with a 1 A secondary: 0.05 x 1000 A = 50 A full scale, same result.
    {"model=mrx7410&vll=4160&amps=25&ct=other&primary=1000&secondary=1&connection=sensitive",
     "25.00", "10 %", "5.00", "340", "Vn Trip Level: 340 x 1 V = 340 V"},
    // TRN-20 200 A: 2 % = 4 A; 4 x 96.07 = 384.3 V.
    {"model=mrx7410&vll=4160&amps=25&ct=trn20", "25.00", "2 %", "4.00", "340",
     "Vn Trip Level: 340 x 1 V = 340 V"},
    // 480 / (1.7321 x 277) = 1.00 A, limit 0.20 A, below the lowest KT-RG40-Q level 0.6 A.
    {"model=dx410&vll=480&ohms=277&ct=ktrg40q", "1.00", "none", "\u2014", "none",
     "no trip level to base it on"},
};

TEST(SetpointAssistant, ProposesTripLevelAndVoltageSetting) {
  for (const Proposal& p : proposals) {
    SCOPED_TRACE(p.query);
    std::string failure;
    QString dom = render(p.query, failure);
    ASSERT_FALSE(dom.isEmpty()) << failure;
    EXPECT_EQ(text_of(dom, "let_through"), p.let_through);
    EXPECT_EQ(text_of(dom, "proposed_trip"), p.trip);
    EXPECT_EQ(text_of(dom, "proposed_trip_current"), QString::fromUtf8(p.trip_current));
    EXPECT_EQ(text_of(dom, "proposed_voltage"), p.voltage);
    EXPECT_EQ(text_of(dom, "vn_trip_level"), p.vn_trip_level);
    EXPECT_EQ(text_of(dom, "error"), "");
    EXPECT_FALSE(shows_bad_number(dom));
  }
}

TEST(SetpointAssistant, BadInputIsExplainedAndNothingIsProposed) {
  struct Bad {
    const char* query;
    const char* message;
  };
  const Bad cases[] = {
      {"model=dx410&vll=0&ohms=240&ct=zavi",
       "The system line-to-line voltage must be greater than zero."},
      {"model=dx410&vll=-4160&ohms=240&ct=zavi",
       "The system line-to-line voltage must be greater than zero."},
      {"model=dx410&vll=4160&ohms=&ct=zavi", "Enter the NGR resistance."},
      {"model=dx410&vll=4160&amps=abc&ct=zavi",
       "The NGR let-through current must be a number; \u201cabc\u201d is not."},
      {"model=dx410&vll=4160&ohms=240&ct=other&primary=2",
       "The CT primary rating must be a whole number of amperes from 5 to 5000."},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.query);
    std::string failure;
    QString dom = render(c.query, failure);
    ASSERT_FALSE(dom.isEmpty()) << failure;
    EXPECT_EQ(text_of(dom, "error"), QString::fromUtf8(c.message));
    for (const char* id : {"let_through", "proposed_trip", "proposed_voltage"})
      EXPECT_EQ(text_of(dom, id), "\u2014") << id;
    EXPECT_FALSE(shows_bad_number(dom));
  }
}

}  // namespace
