#!/usr/bin/python3
"""A network camera that streams over RTSP, for the tests, benchmarks and the demo.

Serves a moving test scene on a loopback port with GStreamer's RTSP server:
  /stream1     main stream, H.264 (--size, --fps, --bitrate)
  /stream2     sub-stream, H.264 at --sub-size
  /h265        main stream as H.265
  /h265sub     sub-stream as H.265
  /mjpeg       Motion-JPEG at --sub-size
  /audio       a stream with no video at all (sound only)
  /nokey       H.264 whose key frames are never sent
  /growing     H.264 that changes its picture size after a few seconds
With --user and --password every mount asks for that login (--auth basic, the default, or
digest). Prints "port N" and then "ready" on stdout once it accepts connections. Lines on stdin:
"down" closes every session and answers nothing more (as a camera that went away) until "up".
"background 0xAARRGGBB" gives every scene that background from its next picture on (and to the
streams started later).
With --report FILE it appends a line to FILE for every picture a stream's payloader sends and for
the first picture of each new background, times in seconds of the monotonic clock (CLOCK_MONOTONIC):
  sent MOUNT TIME KEY BYTES     (TIME of its first packet, KEY 1 for a key frame, BYTES the RTP
                                 payload bytes of all its packets)
  scene MOUNT 0xAARRGGBB TIME   (TIME its first packet left)
Runs until stdin closes or it is killed.
"""
import argparse
import collections
import sys
import threading
import time

import gi

gi.require_version('Gst', '1.0')
gi.require_version('GstRtp', '1.0')
gi.require_version('GstRtsp', '1.0')
gi.require_version('GstRtspServer', '1.0')
from gi.repository import GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402
from gi.repository import GstRtp  # noqa: E402


def size(text):
    w, h = text.lower().split('x')
    return int(w), int(h)


def scene(width, height, fps, extra=''):
    # A ball moving over a plain background: consecutive pictures differ, as motion detection needs.
    return (f'videotestsrc is-live=true pattern=ball background-color=0xff204060 {extra} ! '
            f'video/x-raw,width={width},height={height},framerate={fps}/1 ! '
            f'videoconvert ! video/x-raw,format=I420')


def h264(bitrate, fps):
    return (f'x264enc tune=zerolatency speed-preset=ultrafast bitrate={bitrate} '
            f'key-int-max={2 * fps} ! video/x-h264,profile=baseline ! '
            'rtph264pay name=pay0 pt=96 config-interval=-1')


def h265(bitrate, fps):
    return (f'x265enc tune=zerolatency speed-preset=ultrafast bitrate={bitrate} '
            f'key-int-max={2 * fps} ! rtph265pay name=pay0 pt=96 config-interval=-1')


class Stream:
    """One running stream of a mount: its scene takes a new background between two pictures, and
    with a report its payloader's packets are counted picture by picture.

    The mounts are shared: every client of a mount gets the packets its one payloader sends, so
    what is counted here is what each client connected at the time received."""

    def __init__(self, path, scene, pay, report):
        self.path = path
        self.scene = scene
        self.report = report  # writes one line; None: nothing is counted
        self.lock = threading.Lock()
        self.pending = None  # background to give before the next picture
        self.given = None  # background just given: the next picture is its first
        self.first = None  # (pts, background) of the first picture with a new background
        self.keys = collections.deque()  # (pts, key frame) of the pictures the payloader takes
        self.picture = None  # [time of its first packet, key frame, payload bytes] being sent
        scene.get_static_pad('src').add_probe(Gst.PadProbeType.BUFFER, self.scene_picture)
        if report:
            pay.get_static_pad('sink').add_probe(Gst.PadProbeType.BUFFER, self.picture_in)
            pay.get_static_pad('src').add_probe(
                Gst.PadProbeType.BUFFER | Gst.PadProbeType.BUFFER_LIST, self.packets_out)

    def change(self, background):
        with self.lock:
            self.pending = background

    # On the scene's streaming thread, between two pictures: the change takes effect with the
    # picture made after this one.
    def scene_picture(self, pad, info):
        with self.lock:
            if self.given is not None:
                self.first = (info.get_buffer().pts, self.given)
                self.given = None
            if self.pending is not None:
                self.scene.set_property('background-color', self.pending)
                self.given, self.pending = self.pending, None
        return Gst.PadProbeReturn.OK

    def picture_in(self, pad, info):
        buffer = info.get_buffer()
        self.keys.append((buffer.pts, not buffer.has_flags(Gst.BufferFlags.DELTA_UNIT)))
        return Gst.PadProbeReturn.OK

    def packets_out(self, pad, info):
        if info.type & Gst.PadProbeType.BUFFER_LIST:
            packets = info.get_buffer_list()
            buffers = [packets.get(i) for i in range(packets.length())]
        else:
            buffers = [info.get_buffer()]
        for buffer in buffers:
            mapped, rtp = GstRtp.RTPBuffer.map(buffer, Gst.MapFlags.READ)
            if not mapped:
                continue
            size, last = rtp.get_payload_len(), rtp.get_marker()
            rtp.unmap()
            if self.picture is None:
                now = time.monotonic()
                while self.keys and self.keys[0][0] < buffer.pts:
                    self.keys.popleft()
                key = bool(self.keys) and self.keys[0][0] == buffer.pts and self.keys.popleft()[1]
                self.picture = [now, key, 0]
                with self.lock:
                    first = self.first
                    if first is not None and buffer.pts >= first[0]:
                        self.first = None
                        self.report(f'scene {self.path} 0x{first[1]:08x} {now:.6f}')
            self.picture[2] += size
            # The marker bit ends a picture.
            if last:
                self.report(f'sent {self.path} {self.picture[0]:.6f} {int(self.picture[1])} '
                            f'{self.picture[2]}')
                self.picture = None
        return Gst.PadProbeReturn.OK


class Camera:
    def __init__(self, args):
        self.args = args
        self.server = GstRtspServer.RTSPServer()
        self.server.set_address('127.0.0.1')
        self.server.set_service(str(args.port))
        self.source_id = None
        self.background = None  # given by "background"; None: each scene's own
        self.streams = set()
        self.streams_lock = threading.Lock()
        self.report_file = open(args.report, 'a', buffering=1) if args.report else None
        self.report_lock = threading.Lock()
        # A shared stream that one client has asked to play but whose packets do not flow yet:
        # GStreamer's server aborts on a second PLAY in that moment, so that one is answered 503
        # (the client tries again, as with a busy camera).
        self.played = set()  # media a client has asked to play
        self.flowing = set()  # media whose payloader has sent a packet
        self.flowing_lock = threading.Lock()
        self.server.connect('client-connected', self.client_connected)
        mounts = self.server.get_mount_points()
        mw, mh = args.size
        sw, sh = args.sub_size
        fps = args.fps
        pipelines = {
            '/stream1': f'( {scene(mw, mh, fps)} ! {h264(args.bitrate, fps)} )',
            '/stream2': f'( {scene(sw, sh, fps)} ! {h264(max(args.bitrate // 6, 100), fps)} )',
            '/h265': f'( {scene(mw, mh, fps)} ! {h265(args.bitrate, fps)} )',
            '/h265sub': f'( {scene(sw, sh, fps)} ! {h265(max(args.bitrate // 6, 100), fps)} )',
            '/mjpeg': f'( {scene(sw, sh, fps)} ! jpegenc quality=70 ! rtpjpegpay name=pay0 pt=26 )',
            '/audio': '( audiotestsrc is-live=true ! audioconvert ! mulawenc ! rtppcmupay name=pay0 )',
            '/nokey': f'( {scene(sw, sh, fps)} ! x264enc tune=zerolatency speed-preset=ultrafast '
                      f'key-int-max=100000 ! rtph264pay name=pay0 pt=96 )',
            '/growing': f'( {scene(sw, sh, fps)} ! videoscale name=scale ! '
                        f'capsfilter name=caps caps=video/x-raw,width={sw},height={sh} ! '
                        f'{h264(500, fps)} )',
        }
        if args.cbr:
            # Filler data pads each H.264 stream up to its bitrate, whatever the scene.
            pipelines = {path: launch.replace('x264enc ', 'x264enc option-string=nal-hrd=cbr ')
                         for path, launch in pipelines.items()}
        for path, launch in pipelines.items():
            factory = GstRtspServer.RTSPMediaFactory()
            factory.set_launch(launch)
            factory.set_shared(True)
            if path == '/nokey':
                factory.connect('media-configure', self.drop_key_frames)
            if path == '/growing':
                factory.connect('media-configure', self.grow_later)
            factory.connect('media-configure', self.watch, path)
            factory.connect('media-configure', self.watch_flow)
            if args.user:
                permissions = GstRtspServer.RTSPPermissions()
                permissions.add_permission_for_role('camera', 'media.factory.access', True)
                permissions.add_permission_for_role('camera', 'media.factory.construct', True)
                factory.set_permissions(permissions)
            mounts.add_factory(path, factory)
        if args.user:
            auth = GstRtspServer.RTSPAuth()
            token = GstRtspServer.RTSPToken()
            token.set_string(GstRtspServer.RTSP_TOKEN_MEDIA_FACTORY_ROLE, 'camera')
            basic = GstRtspServer.RTSPAuth.make_basic(args.user, args.password)
            auth.add_basic(basic, token)
            auth.add_digest(args.user, args.password, token)
            # One method at a time: the bindings cannot pass both as a set.
            auth.set_supported_methods(GstRtsp.RTSPAuthMethod.DIGEST if args.auth == 'digest'
                                       else GstRtsp.RTSPAuthMethod.BASIC)
            self.server.set_auth(auth)

    @staticmethod
    def drop_key_frames(factory, media):
        pay = media.get_element().get_by_name('pay0')
        def probe(pad, info):
            buffer = info.get_buffer()
            if not buffer.has_flags(Gst.BufferFlags.DELTA_UNIT):
                return Gst.PadProbeReturn.DROP
            return Gst.PadProbeReturn.OK
        pay.get_static_pad('sink').add_probe(Gst.PadProbeType.BUFFER, probe)

    def grow_later(self, factory, media):
        caps = media.get_element().get_by_name('caps')
        w, h = self.args.size
        def grow():
            caps.set_property('caps', Gst.Caps.from_string(f'video/x-raw,width={w},height={h}'))
            return False
        GLib.timeout_add_seconds(3, grow)

    def watch_flow(self, factory, media):
        pay = media.get_element().get_by_name('pay0')
        if pay is None:
            return

        def flows(pad, info):
            with self.flowing_lock:
                self.flowing.add(media)
            return Gst.PadProbeReturn.REMOVE
        pay.get_static_pad('src').add_probe(Gst.PadProbeType.BUFFER, flows)

        def gone(_media):
            with self.flowing_lock:
                self.played.discard(media)
                self.flowing.discard(media)
        media.connect('unprepared', gone)

    def client_connected(self, server, client):
        client.connect('pre-play-request', self.pre_play)

    def pre_play(self, client, context):
        media = context.media
        with self.flowing_lock:
            if media in self.played and media not in self.flowing:
                return GstRtsp.RTSPStatusCode.SERVICE_UNAVAILABLE
            if media is not None:
                self.played.add(media)
        return GstRtsp.RTSPStatusCode.OK

    def report(self, line):
        with self.report_lock:
            self.report_file.write(line + '\n')

    def watch(self, factory, media, path):
        element = media.get_element()
        scenes = []
        children = element.iterate_recurse()
        while True:
            result, child = children.next()
            if result == Gst.IteratorResult.RESYNC:
                scenes.clear()
                children.resync()
            elif result != Gst.IteratorResult.OK:
                break
            elif child.get_factory().get_name() == 'videotestsrc':
                scenes.append(child)
        pay = element.get_by_name('pay0')
        if not scenes or pay is None:
            return
        if self.background is not None:
            scenes[0].set_property('background-color', self.background)
        stream = Stream(path, scenes[0], pay, self.report if self.report_file else None)
        with self.streams_lock:
            self.streams.add(stream)

        def gone(_media):
            with self.streams_lock:
                self.streams.discard(stream)
        media.connect('unprepared', gone)

    def set_background(self, background):
        self.background = background
        with self.streams_lock:
            streams = list(self.streams)
        for stream in streams:
            stream.change(background)

    def up(self):
        if self.source_id is None:
            self.source_id = self.server.attach(None)
        return self.server.get_bound_port()

    def down(self):
        if self.source_id is not None:
            GLib.source_remove(self.source_id)
            self.source_id = None
        pool = self.server.get_session_pool()
        def close(_pool, session, _data=None):
            return GstRtspServer.RTSPFilterResult.REMOVE
        pool.filter(close, None)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--port', type=int, default=0)
    parser.add_argument('--size', type=size, default=(1280, 720))
    parser.add_argument('--sub-size', type=size, default=(320, 240))
    parser.add_argument('--fps', type=int, default=15)
    parser.add_argument('--bitrate', type=int, default=1500, help='kbit/s of the main stream')
    parser.add_argument('--user', default='')
    parser.add_argument('--password', default='')
    parser.add_argument('--auth', choices=['basic', 'digest'], default='basic')
    parser.add_argument('--cbr', action='store_true',
                        help='H.264 streams at their whole bitrate (the scene needs far less)')
    parser.add_argument('--report', default='',
                        help='file to append a line to for every picture sent (see above)')
    args = parser.parse_args()
    Gst.init(None)
    camera = Camera(args)
    loop = GLib.MainLoop()
    port = camera.up()
    if port <= 0:
        print('cannot listen', file=sys.stderr)
        return 1
    # The port stays the same after "down": the listening socket is kept by the server object.
    print(f'port {port}', flush=True)
    print('ready', flush=True)

    def read_commands():
        for line in sys.stdin:
            command = line.strip()
            if command == 'down':
                GLib.idle_add(lambda: camera.down() and False)
            elif command == 'up':
                GLib.idle_add(lambda: camera.up() and False)
            elif command.startswith('background '):
                try:
                    background = int(command.split()[1], 0)
                except ValueError:
                    print(f'not a colour: {command}', file=sys.stderr)
                    continue
                GLib.idle_add(lambda: camera.set_background(background) and False)
        GLib.idle_add(loop.quit)
    threading.Thread(target=read_commands, daemon=True).start()
    loop.run()
    return 0


if __name__ == '__main__':
    sys.exit(main())
