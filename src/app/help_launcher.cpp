/*
 * Joins the installed data folder with a page's relative path, opens the result through
 * open_document, and turns a failing result code into a caption and a message.
 */
#include "app/help_launcher.h"

#include "app/document_opener.h"
#include "app/install_paths.h"

namespace hxt {

QString help_page_file(HelpPage which) {
  return QString::fromStdString(help_page_path(which, install_paths().data_dir.toStdString()));
}

std::optional<LaunchFailure> launch_help_page(HelpPage which, const QString& opener) {
  int code = open_document(help_page_file(which), opener);
  std::optional<std::string> text = help_open_message(which, code);
  // Codes above 32 mean the browser started, so there is nothing to report.
  if (!text) return std::nullopt;
  return LaunchFailure{
      QString::fromUtf8(help_page_info(which).caption.data(), help_page_info(which).caption.size()),
      QString::fromStdString(*text)};
}

}  // namespace hxt
