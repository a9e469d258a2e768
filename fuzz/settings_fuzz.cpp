// Fuzzes the settings file reader and the bike-setup lines it offers first:
// the input is a whole "config" (or a setup file). Whatever it holds, every
// slider stays finite within its range, every text within its capacity and
// every choice on one of its options, and every binding's range finite with
// axis values within 0..1.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "files/stream.h"
#include "ui/bike_setup.h"
#include "ui/bindings.h"
#include "ui/graphics_presets.h"
#include "ui/settings.h"

namespace {

void check(const SettingEntry* table) {
  for (const SettingEntry* e = table; e->key; e++) {
    for (int i = 0; i < (e->count ? e->count : 1); i++) {
      switch (e->kind) {
        case SETTING_SLIDER:
        case SETTING_STABILITY: {
          const MenuSlider* s = static_cast<const MenuSlider*>(e->record) + i;
          if (!std::isfinite(s->value) || s->value < s->min || s->value > s->max) abort();
          break;
        }
        case SETTING_TEXT: {
          const MenuTextField* f = static_cast<const MenuTextField*>(e->record) + i;
          if (strnlen(f->text, size_t(f->capacity) + 1) > size_t(f->capacity)) abort();
          if (f->cursor < 0 || f->cursor > int(strlen(f->text))) abort();
          break;
        }
        case SETTING_HISTORY:
          if (strnlen(server_name_history[i], SERVER_HISTORY_SIZE) > SERVER_HISTORY_SIZE - 2) abort();
          break;
        case SETTING_CHOICE:
        case SETTING_BIKE:
        case SETTING_USE_FBO: {
          const MenuChoice* c = static_cast<const MenuChoice*>(e->record) + i;
          if (c->option_count > 0 && (c->selected < 0 || c->selected >= c->option_count)) abort();
          break;
        }
        default: break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    look_choices_fill();
    return true;
  }();
  (void)ready;
  settings_reset_defaults();
  stability_preset_apply(int(stability_slider.value));
  graphics_preset_apply(GRAPHICS_COMPATIBILITY);
  Stream* stream = stream_open_memory(data, size);
  if (!stream) return 0;
  config_read_stream(stream);
  stream_close(stream);
  check(SETTINGS_CATALOGUE);
  check(BIKE_SETUP_ENTRIES);
  if (!std::isfinite(map_scale) || map_scale < 0.125f || map_scale > 8) abort();
  for (const KeyBinding& b : key_bindings) {
    if (!std::isfinite(b.range_min) || !std::isfinite(b.range_max)) abort();
    float v = binding_axis_value(&b, static_cast<int>(size % 65536) - 32768);
    if (!(v >= 0 && v <= 1)) abort();
  }
  return 0;
}
