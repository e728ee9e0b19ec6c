// The agent's run state.
#include "agent/agent_context.h"

#include <utility>

#include "package/file_info.h"

// Members initialize in declaration order, so own_path is already set when AgentFilesOf reads it,
// and overrides exists before settings is built over it.
AgentContext::AgentContext(const TGFileInfo& own_package, std::string own_file, const SettingsStore& store)
    : own(own_package),
      own_path(std::move(own_file)),
      settings(AgentFilesOf(own_package, own_path), overrides, store) {
  const std::string keys = own.Option(release::kReleaseKeysOption);
  has_release_keys = !keys.empty();
  // A list that fails to parse leaves has_release_keys true with no keys, so no signed release can
  // pass the check.
  if (has_release_keys)
    release_keys = release::ParseReleaseKeys(keys).value_or(std::vector<release::RawKey>{});
  pacing = own.RunPacing();
}

// Each call reads every field from the settings again rather than caching them.
BoxLook AgentContext::Look() const {
  BoxLook look;
  look.captions = settings.BtnText();
  look.error_title = settings.ErrorTitle();
  look.attention_title = settings.AttentionTitle();
  look.confirm_title = settings.ConfirmTitle();
  look.font_name = settings.FontName();
  look.font_size = settings.FontSize();
  look.charset = settings.CharSet();
  return look;
}

void PacingPause(const AgentContext& context, AgentHost& host, uint32_t milliseconds) {
  // A zero from Paced skips the wait entirely.
  if (const uint32_t pause = setup::Paced(context.pacing, milliseconds)) host.WaitPumping(pause);
}

void Notify(const AgentContext& context, AgentHost& host, HostEvent event, intptr_t value) {
  // Both the window and the message must be nonzero.
  if (context.listener.window != 0 && context.listener.message != 0)
    host.PostToWindow(context.listener.window, context.listener.message, event, value);
}
