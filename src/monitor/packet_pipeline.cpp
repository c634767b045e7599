/*
 * Counts each accepted packet, decodes it into one status record, and on request works out the
 * unit and display texts from that record. accept() has to run before prepare_display() for the
 * same packet, because prepare_display() reads the unit byte that the decode left in the record.
 * start_session() and reset_counts() clear the counters.
 */
#include "monitor/packet_pipeline.h"

namespace hxt {

void PacketPipeline::accept(const std::string& packet) {
  ++counters_.packet_count;
  ++counters_.save_count;
  decode_packet(reinterpret_cast<const uint8_t*>(packet.data()), record_);
}

bool PacketPipeline::prepare_display(WorkingSettings& settings) {
  const UnitIdentity unit = decode_unit_byte(record_.unit_byte);
  record_.model_flag = unit.model_flag;
  record_.unit_variant = unit.unit_variant;
  bool unit_changed = false;
  if (unit.unit_variant != counters_.last_variant) {
    settings.ct_selected = false;
    settings.voltage_selected = false;
    counters_.last_variant = unit.unit_variant;
    unit_changed = true;
  }
  record_.firmware_version = unit.firmware_version;
  convert_record(record_, settings);
  return unit_changed;
}

void PacketPipeline::wrap_count() {
  // The packet that brings the count to 9999999 gets it set to 0 here, so the next accept() makes
  // it 1.
  if (counters_.packet_count > packet_count_limit) counters_.packet_count = 0;
}

void PacketPipeline::start_session(int32_t last_variant) {
  counters_.last_variant = last_variant;
  counters_.display_count = 0;
}

void PacketPipeline::reset_counts() {
  counters_.packet_count = 0;
  counters_.display_count = 0;
  counters_.save_count = 0;
}

void PacketPipeline::set_unit(int32_t unit_variant, bool model_flag) {
  record_.unit_variant = unit_variant;
  record_.model_flag = model_flag;
}

}  // namespace hxt
