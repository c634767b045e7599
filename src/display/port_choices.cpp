/*
 * Builds the port combo from port entries, storing each adapter's by-id path as item data, and
 * maps between the combo and the stored port setting in both directions.
 */
#include "display/port_choices.h"

#include <QAbstractItemView>
#include <QComboBox>

#include "link/port_entry.h"
#include "link/port_identity.h"

namespace hxt {

void fill_port_choices(QComboBox* list, const std::vector<std::string>& entries,
                       const PortIdentitySource& source) {
  list->clear();
  for (const std::string& entry : entries) {
    const PortIdentity identity =
        identify_port(port_entry_name(entry), source.sysfs_root, source.by_id_dir);
    const QString by_id = QString::fromStdString(identity.by_id_path);
    list->addItem(QString::fromStdString(describe_port_entry(entry, identity)), by_id);
    if (!by_id.isEmpty()) list->setItemData(list->count() - 1, by_id, Qt::ToolTipRole);
  }
  // An index of -1 leaves an empty list with no current item.
  list->setCurrentIndex(entries.empty() ? -1 : 0);
  // The closed list keeps the layout's width; the open one shows the descriptions whole.
  list->view()->setMinimumWidth(list->view()->sizeHintForColumn(0) + list->iconSize().width());
}

std::string chosen_port_setting(const QComboBox* list) {
  const QString by_id = list->currentData().toString();
  // Without a by-id link the item text is the described entry, which find_port_choice reduces back
  // to a name with port_entry_name.
  return (by_id.isEmpty() ? list->currentText() : by_id).toStdString();
}

int find_port_choice(const QComboBox* list, std::string_view stored) {
  const QString wanted = QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size()));
  // An empty stored value is kept away from findData, which would match the first entry that has
  // no by-id link.
  if (!wanted.isEmpty()) {
    const int by_id = list->findData(wanted);
    if (by_id >= 0) return by_id;
  }
  const std::string name = port_entry_name(stored);
  for (int i = 0; i < list->count(); ++i) {
    if (port_entry_name(list->itemText(i).toStdString()) == name) return i;
  }
  return -1;
}

}  // namespace hxt
