#!/usr/bin/python3
"""Reads a video's sound with GStreamer's qtdemux, a demuxer that is not
ffmpeg's, and decodes it with faad; prints lines of `name value`:
    rate             the sound's sampling rate
    packets          the sound packets qtdemux gives
    other-durations  those whose duration is not one AAC frame (1024 samples)
    decoded          the samples faad decodes from them (its first frame
                     primes it and gives none, as it does for every video)
    track            the samples that the track's first edit shows (the
                     segment qtdemux plays)
    qtdemux_sound.py VIDEO
Debian's python3-gst-1.0 is the system's Python's: run it with /usr/bin/python3.
"""
import sys

import gi

gi.require_version("Gst", "1.0")
from gi.repository import Gst  # noqa: E402


def main(path):
    Gst.init(None)
    pipeline = Gst.parse_launch(
        "filesrc name=file ! qtdemux name=demux demux.audio_0 ! identity name=packets ! faad ! "
        "identity name=decoded ! fakesink sync=false")
    pipeline.get_by_name("file").set_property("location", path)
    seen = {"rate": 0, "packets": 0, "durations": [], "decoded": 0, "segment": None}

    def packet(pad, info):
        seen["packets"] += 1
        seen["durations"].append(info.get_buffer().duration)
        if not seen["rate"]:
            caps = pad.get_current_caps()
            seen["rate"] = caps.get_structure(0).get_value("rate") if caps else 0
        return Gst.PadProbeReturn.OK

    def decoded(pad, info):
        if info.type & Gst.PadProbeType.BUFFER:
            format = pad.get_current_caps().get_structure(0)
            width = {"S16LE": 2, "S32LE": 4, "F32LE": 4}[format.get_value("format")]
            seen["decoded"] += info.get_buffer().get_size() // (width * format.get_value("channels"))
        elif info.get_event().type == Gst.EventType.SEGMENT:
            seen["segment"] = info.get_event().parse_segment()
        return Gst.PadProbeReturn.OK

    pipeline.get_by_name("packets").get_static_pad("src").add_probe(Gst.PadProbeType.BUFFER, packet)
    pipeline.get_by_name("decoded").get_static_pad("src").add_probe(
        Gst.PadProbeType.BUFFER | Gst.PadProbeType.EVENT_DOWNSTREAM, decoded)
    pipeline.set_state(Gst.State.PLAYING)
    message = pipeline.get_bus().timed_pop_filtered(Gst.CLOCK_TIME_NONE,
                                                    Gst.MessageType.EOS | Gst.MessageType.ERROR)
    pipeline.set_state(Gst.State.NULL)
    if message.type == Gst.MessageType.ERROR:
        print(f"qtdemux_sound.py: {path}: {message.parse_error()[0].message}", file=sys.stderr)
        return 1
    rate = seen["rate"]
    frame = 1024 * Gst.SECOND / rate
    other = sum(1 for d in seen["durations"] if abs(d - frame) > 1000)
    segment = seen["segment"]
    track = round((segment.stop - segment.start) * rate / Gst.SECOND)
    print(f"rate {rate}\npackets {seen['packets']}\nother-durations {other}\n"
          f"decoded {seen['decoded']}\ntrack {track}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
