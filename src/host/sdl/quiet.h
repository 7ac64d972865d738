// The libraries under SDL talk on standard error by themselves: ALSA with
// no sound card, libwayland with no XDG_RUNTIME_DIR, SDL's own log. zoq
// says what went wrong in its own line; theirs are shown with --verbose.
#pragma once

namespace host {

// SDL's log and, when SDL may try Wayland, libwayland's; before SDL starts.
void quiet_video_libraries();
// ALSA's error messages; before SDL opens audio.
void quiet_audio_libraries();

} // namespace host
