#!/usr/bin/python3
# The pictures of an MP4's first video track as GStreamer's qtdemux reads
# them: how many, and when the last one ends (its time plus its duration),
# printed as "COUNT SECONDS". A second demuxer beside ffprobe.
import sys

import gi

gi.require_version("Gst", "1.0")
from gi.repository import Gst  # noqa: E402

Gst.init(None)
pipeline = Gst.parse_launch(
    "filesrc name=src ! qtdemux name=demux demux.video_0 ! appsink name=sink sync=false emit-signals=false")
pipeline.get_by_name("src").set_property("location", sys.argv[1])
sink = pipeline.get_by_name("sink")
pipeline.set_state(Gst.State.PLAYING)
count = 0
end = 0
while True:
    sample = sink.emit("pull-sample")
    if sample is None:
        break
    buffer = sample.get_buffer()
    count += 1
    if buffer.pts != Gst.CLOCK_TIME_NONE and buffer.duration != Gst.CLOCK_TIME_NONE:
        end = max(end, buffer.pts + buffer.duration)
bus = pipeline.get_bus()
error = bus.pop_filtered(Gst.MessageType.ERROR)
pipeline.set_state(Gst.State.NULL)
if error is not None:
    print("qtdemux: %s" % error.parse_error()[0].message, file=sys.stderr)
    sys.exit(1)
print("%d %.6f" % (count, end / Gst.SECOND))
