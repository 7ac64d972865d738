#include "host/sdl/sound.h"

#include <algorithm>

#include "host/io/terminal.h"
#include "host/sdl/quiet.h"
#include "host/words/words.h"

namespace host {

namespace {

constexpr uint64_t IDLE_CLOSE_NS = 10'000'000'000;
constexpr int64_t MAX_BEHIND_NS = 200'000'000;

void callback(void* user, Uint8* stream, int len) {
    auto* synth = static_cast<BeeperSynth*>(user);
    synth->render(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 2);
}

bool open_device(Sound& s, std::string& error) {
    if (!SDL_WasInit(SDL_INIT_AUDIO) && !s.verbose) quiet_audio_libraries();
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 256; // about 5 ms a buffer
    want.callback = callback;
    // The synth exists before the device, so the callback always has one;
    // its rate is fixed once the device says what it got.
    s.synth = std::make_unique<BeeperSynth>(s.timer_hz, want.freq, s.volume);
    want.userdata = s.synth.get();
    // Only the rate may change. SDL 2.26 overruns its own silence buffer
    // when the buffer it settles on differs from the one asked for.
    s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (s.device == 0) {
        error = SDL_GetError();
        s.synth.reset();
        return false;
    }
    if (have.freq != want.freq) *s.synth = BeeperSynth(s.timer_hz, have.freq, s.volume);
    // Two buffers, and room for the process being late: an edge that comes
    // after the stream has passed its place makes a note longer.
    s.lead_ns =
        2ull * have.samples * 1'000'000'000ull / static_cast<uint64_t>(have.freq) + 8'000'000;
    s.synced = false;
    SDL_PauseAudioDevice(s.device, 0);
    return true;
}

} // namespace

void sound_init(Sound& s, bool wanted, double timer_hz, int volume_percent) {
    s.wanted = wanted;
    s.timer_hz = timer_hz;
    s.volume = volume_percent;
}

void sound_set(Sound& s, bool wanted, int volume_percent) {
    s.wanted = wanted;
    // The synth takes its volume as the device opens; it opens again at
    // the next note.
    if (!wanted || (volume_percent != s.volume && !s.on)) sound_close(s);
    s.volume = volume_percent;
}

void sound_close(Sound& s) {
    if (s.device) SDL_CloseAudioDevice(s.device);
    s.device = 0;
    s.synth.reset();
}

void sound_beeper(Sound& s, uint64_t virtual_ns, bool on, uint16_t divisor) {
    const bool starts = on && !s.on;
    const uint64_t silence = virtual_ns - s.last_event_ns;
    s.on = on;
    s.divisor = divisor;
    s.last_event_ns = virtual_ns;
    if (!s.device) {
        if (!s.wanted || !on) return;
        std::string error;
        if (!open_device(s, error)) {
            write_stderr("zoq: " + trf("no sound: %s", {error}) + "\n");
            s.wanted = false;
            return;
        }
    }
    SDL_LockAudioDevice(s.device);
    const auto pos = static_cast<int64_t>(s.synth->position_ns());
    const auto lead = static_cast<int64_t>(s.lead_ns);
    int64_t at = static_cast<int64_t>(virtual_ns) + s.offset_ns;
    // No device plays at exactly its rate by the wall clock, and a busy
    // machine makes a device run slow. The drift is taken up in the silence
    // before a note, so a note keeps its length: at once when the stream
    // would play the note too soon (an edge behind the stream makes a note
    // longer), and by an eighth of the silence at most when it stands too
    // far behind, so a tune keeps its rhythm; only beyond MAX_BEHIND_NS does
    // it jump. An edge the stream has already played past takes effect now.
    int64_t want = at;
    if (!s.synced) {
        want = pos + lead;
    } else if (starts) {
        const int64_t low = pos + lead * 3 / 4, high = pos + 2 * lead;
        if (at < low)
            want = low;
        else if (at > high)
            want = std::max({high, at - static_cast<int64_t>(silence / 8)});
        want = std::min(want, high + MAX_BEHIND_NS);
    } else if (at < pos) {
        want = pos;
    }
    s.offset_ns += want - at;
    s.synced = true;
    s.synth->set({static_cast<uint64_t>(want), on, divisor});
    SDL_UnlockAudioDevice(s.device);
}

void sound_idle(Sound& s, uint64_t virtual_ns) {
    if (!s.device || s.on) return;
    if (virtual_ns - s.last_event_ns < IDLE_CLOSE_NS) return;
    SDL_LockAudioDevice(s.device);
    const bool drained = s.synth->pending() == 0 && !s.synth->sounding();
    SDL_UnlockAudioDevice(s.device);
    if (drained) sound_close(s);
}

} // namespace host
