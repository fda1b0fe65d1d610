package lumra.quillora.tests.wallpaper;

import android.app.Activity;
import android.content.Context;
import android.content.ContextWrapper;
import android.content.Intent;
import android.os.Build;
import android.os.Bundle;
import android.os.Looper;
import android.service.wallpaper.WallpaperService;
import android.view.MotionEvent;
import android.view.SurfaceHolder;
import android.view.View;
import android.view.WindowInsets;
import android.widget.CheckBox;
import android.widget.CompoundButton;
import android.widget.RadioButton;
import android.widget.RadioGroup;
import android.widget.ScrollView;
import com.lumra.glimset.GlimsetService;
import com.lumra.glimset.GlimsetSettings;
import java.awt.image.BufferedImage;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.lang.reflect.Method;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import javax.imageio.ImageIO;

/**
 * The wallpaper's own code (the template's classes.dex turned into class
 * files) run through a phone's lifecycle on the platform stand-ins, checked
 * for what its user sees.
 *
 * Usage: WallpaperRun RESOURCES JAR FRAMED: the output of "aapt dump
 * --values resources" for the template, the wallpaper's classes, and the
 * table of framed photos shared with the desktop's test.
 */
public final class WallpaperRun {
    private static final String DECODER = "glimset decoder";
    private static final Map<String, Integer> stringIds = new TreeMap<>();
    private static int failures;
    private static int checks;
    private static String scenario = "";

    private WallpaperRun() {
    }

    static void check(boolean ok, String what) {
        checks++;
        if (!ok) {
            failures++;
            System.out.println("FAIL [" + scenario + "] " + what);
        }
    }

    static void checkEquals(Object expected, Object actual, String what) {
        check(expected == null ? actual == null : expected.equals(actual),
                what + ": expected " + expected + ", got " + actual);
    }

    // ------------------------------------------------------------------
    // A phone with the wallpaper on its home screen.

    /** A photo: its size, or broken (not an image), or listed but missing from the assets. */
    static String photo(int width, int height) {
        return "PHOTO " + width + " " + height + "\n";
    }

    /** A photo of one colour (0xRRGGBB). */
    static String photo(int width, int height, int rgb) {
        return "PHOTO " + width + " " + height + " " + String.format("%06x", rgb & 0xffffff) + "\n";
    }

    static final String BROKEN = "\u00ff\u00d8 not an image";
    static final String MISSING = null;

    static final class Home {
        final Phone phone = new Phone();
        final Screen screen = new Screen();
        final List<String> names = new ArrayList<>();
        GlimsetService service;
        WallpaperService.Engine engine;

        /** entries: name, content, name, content, ...; content MISSING leaves the asset out. */
        Home(String... entries) {
            World.reset();
            StringBuilder xml = new StringBuilder("<?xml version=\"1.0\" encoding=\"utf-8\"?><wallpaper>");
            for (int i = 0; i < entries.length; i += 2) {
                names.add(entries[i]);
                xml.append("<imageInfo><![CDATA[").append(entries[i]).append("]]></imageInfo>");
                if (entries[i + 1] != null) {
                    World.assets.put(entries[i], entries[i + 1].getBytes(StandardCharsets.ISO_8859_1));
                }
            }
            xml.append("</wallpaper>");
            World.assets.put("images.xml", xml.toString().getBytes(StandardCharsets.UTF_8));
        }

        Preferences prefs() {
            return phone.preferences("glimset");
        }

        /** The entry of photo name carries attributes (its framing). */
        Home withEntryAttributes(String name, String attributes) {
            String xml = new String(World.assets.get("images.xml"), StandardCharsets.UTF_8);
            xml = xml.replace("<imageInfo><![CDATA[" + name + "]]>",
                    "<imageInfo " + attributes + "><![CDATA[" + name + "]]>");
            World.assets.put("images.xml", xml.getBytes(StandardCharsets.UTF_8));
            return this;
        }

        /** The list's document element carries attributes (the settings chosen when the wallpaper was built). */
        Home withListAttributes(String attributes) {
            String xml = new String(World.assets.get("images.xml"), StandardCharsets.UTF_8);
            xml = xml.replace("<wallpaper>", "<wallpaper " + attributes + ">");
            World.assets.put("images.xml", xml.getBytes(StandardCharsets.UTF_8));
            return this;
        }

        Home start(int width, int height) {
            service = new GlimsetService();
            invoke(ContextWrapper.class, "attachBaseContext", new Class<?>[] { Context.class }, service, phone);
            engine = service.onCreateEngine();
            invoke(WallpaperService.Engine.class, "attach", new Class<?>[] { SurfaceHolder.class }, engine, screen);
            engine.onCreate(screen);
            screen.exists = true;
            screen.width = width;
            screen.height = height;
            engine.onSurfaceCreated(screen);
            engine.onSurfaceChanged(screen, 1, width, height);
            engine.onVisibilityChanged(true);
            World.settle();
            return this;
        }

        void visible(boolean visible) {
            engine.onVisibilityChanged(visible);
            World.settle();
        }

        void resize(int width, int height) {
            screen.width = width;
            screen.height = height;
            engine.onSurfaceChanged(screen, 1, width, height);
            World.settle();
        }

        void pan(float x) {
            engine.onOffsetsChanged(x, 0.5f, 0.25f, 0f, Math.round(-x * 3 * screen.width), 0);
            World.settle();
        }

        /** Two taps 150 ms apart, as the finger does them. */
        void doubleTap() {
            long t = World.now();
            touch(t, t, MotionEvent.ACTION_DOWN);
            World.advance(60);
            touch(t, World.now(), MotionEvent.ACTION_UP);
            World.advance(90);
            long second = World.now();
            touch(second, second, MotionEvent.ACTION_DOWN);
            World.advance(60);
            touch(second, World.now(), MotionEvent.ACTION_UP);
            World.settle();
        }

        private void touch(long down, long time, int action) {
            engine.onTouchEvent(MotionEvent.obtain(down, time, action, 500f, 900f, 0));
        }

        void screenOff() {
            phone.broadcast(Intent.ACTION_SCREEN_OFF);
            visible(false);
        }

        void screenOn() {
            phone.broadcast(Intent.ACTION_SCREEN_ON);
            visible(true);
        }

        void destroy() {
            visible(false);
            screen.exists = false;
            engine.onSurfaceDestroyed(screen);
            engine.onDestroy();
            invoke(WallpaperService.Engine.class, "detach", new Class<?>[0], engine);
            World.settle();
        }

        /** A tap command from the launcher, as it sends one when the finger lifts. */
        void tapCommand(int x, int y) {
            Object result = engine.onCommand("android.wallpaper.tap", x, y, 0, null, false);
            check(result == null, "a tap command asks for no result");
            World.settle();
        }

        /** A double tap of touches with the launcher's command after each lift. */
        void doubleTapWithCommands() {
            long t = World.now();
            touch(t, t, MotionEvent.ACTION_DOWN);
            World.advance(60);
            touch(t, World.now(), MotionEvent.ACTION_UP);
            tapCommand(500, 900);
            World.advance(90);
            long second = World.now();
            touch(second, second, MotionEvent.ACTION_DOWN);
            World.advance(60);
            touch(second, World.now(), MotionEvent.ACTION_UP);
            tapCommand(500, 900);
        }

        /** Two tap commands, the second lifted 180 ms after the first. */
        void doubleTapCommand() {
            tapCommand(500, 900);
            World.advance(180);
            tapCommand(510, 905);
        }

        /** The colours the engine gives when the system asks. */
        Integer colorsNow() {
            android.app.WallpaperColors colors = engine.onComputeColors();
            return colors == null ? null : colors.getPrimaryColor().toArgb();
        }

        /** The colours of the last notice, or null for none (or no notice). */
        Integer lastReported() {
            List<World.ColorsReport> reports = World.colorsReports();
            return reports.isEmpty() ? null : reports.get(reports.size() - 1).primary;
        }

        /** The photo on top of the last frame, or "" for a frame of plain colour. */
        String showing() {
            Screen.Frame frame = screen.last();
            if (frame == null) {
                return null;
            }
            Screen.Layer top = frame.top();
            return top == null ? "" : World.sourceOf(top.bitmap).name;
        }

        /** The last frame shows photo alone, fully opaque, filling the screen without distortion. */
        void shows(String photo) {
            Screen.Frame frame = screen.last();
            check(frame != null, "a frame was drawn");
            if (frame == null) {
                return;
            }
            checkEquals(screen.width + "x" + screen.height, frame.width + "x" + frame.height, "frame size");
            checkEquals(photo, showing(), "photo on screen");
            if (photo.isEmpty()) {
                check(frame.background != null, "the plain colour fills the screen");
                return;
            }
            checkEquals(1, frame.layers.size(), "one photo drawn, nothing fading");
            Screen.Layer top = frame.top();
            checkEquals(255, top.alpha, "photo opacity");
            fills(frame, top);
        }

        /** The layer covers the frame and keeps the photo's proportions. */
        void fills(Screen.Frame frame, Screen.Layer layer) {
            check(layer.left <= 0.5f && layer.top <= 0.5f && layer.right >= frame.width - 0.5f
                            && layer.bottom >= frame.height - 0.5f,
                    "the photo covers the screen: " + layer.left + "," + layer.top + " to " + layer.right + ","
                            + layer.bottom + " on " + frame.width + "x" + frame.height);
            World.Decode source = World.sourceOf(layer.bitmap);
            double photoAspect = (double) source.photoWidth / source.photoHeight;
            double drawnAspect = (layer.right - layer.left) / (layer.bottom - layer.top);
            check(Math.abs(drawnAspect / photoAspect - 1) < 0.01,
                    "no distortion: drawn " + drawnAspect + ", photo " + photoAspect);
        }

        /** The bitmap on screen is no larger than this screen needs: half of it would no longer cover it. */
        void decodedToFit() {
            Screen.Layer top = screen.last().top();
            int w = top.bitmap.getWidth();
            int h = top.bitmap.getHeight();
            World.Decode source = World.sourceOf(top.bitmap);
            boolean covers = w >= screen.width && h >= screen.height;
            boolean whole = w == source.photoWidth && h == source.photoHeight;
            boolean capped = (long) w * h * 4 > 8_000_000;
            check(covers || whole || capped, "decoded " + w + "x" + h + " covers the screen " + screen.width + "x"
                            + screen.height + " unless the photo is smaller or that would take over 8,000,000 pixels");
            check(!(w / 2 >= screen.width && h / 2 >= screen.height),
                    "decoded " + w + "x" + h + " is no larger than " + screen.width + "x" + screen.height + " needs");
            check((long) w * h <= 8_000_000, "decoded " + w + "x" + h + " stays within 8,000,000 pixels");
        }

        /**
         * The bitmap of a photo fitted whole is no larger than it is drawn
         * needs: half of it would reach neither the screen's width nor its
         * height (and it is drawn no larger than it is, unless the photo is).
         */
        void decodedToFitWhole() {
            Screen.Layer top = screen.last().top();
            int w = top.bitmap.getWidth();
            int h = top.bitmap.getHeight();
            World.Decode source = World.sourceOf(top.bitmap);
            check(w / 2 < screen.width && h / 2 < screen.height,
                    "decoded " + w + "x" + h + " is no larger than fitting into " + screen.width + "x" + screen.height
                            + " needs");
            boolean whole = w == source.photoWidth && h == source.photoHeight;
            check(whole || top.right - top.left <= w + 0.5f,
                    "decoded " + w + "x" + h + " is not enlarged to " + (top.right - top.left) + " wide");
        }

        /** When the photo on screen began to show: the first frame of its fade. */
        long shownAt() {
            String photo = showing();
            long at = -1;
            for (int i = screen.frames.size() - 1; i >= 0; --i) {
                Screen.Layer top = screen.frames.get(i).top();
                if (top == null || !photo.equals(World.sourceOf(top.bitmap).name)) {
                    break;
                }
                at = screen.frames.get(i).time;
            }
            return at;
        }

        /** Lets a cross-fade run to its end. */
        void faded() {
            World.advance(1000);
        }
    }

    /** Checks that hold in every state at rest. */
    static void atRest(int maxBitmaps) {
        for (String fault : World.faults()) {
            check(false, fault);
        }
        check(World.maxAlive() <= maxBitmaps,
                "at most " + maxBitmaps + " bitmaps at once, there were " + World.maxAlive());
        check(World.maxRunning() <= 1, "one decode at a time, there were " + World.maxRunning());
        checkEquals(0, World.openStreams(), "asset streams left open");
    }

    static Object invoke(Class<?> owner, String name, Class<?>[] types, Object target, Object... args) {
        try {
            Method m = owner.getDeclaredMethod(name, types);
            m.setAccessible(true);
            return m.invoke(target, args);
        } catch (ReflectiveOperationException e) {
            throw new AssertionError(name + ": " + e.getCause(), e);
        }
    }

    static boolean decoderThreadsEnded() {
        long end = System.currentTimeMillis() + 5000;
        while (System.currentTimeMillis() < end) {
            boolean any = false;
            for (Thread t : Thread.getAllStackTraces().keySet()) {
                any |= t.isAlive() && t.getName().equals(DECODER);
            }
            if (!any) {
                return true;
            }
            try {
                Thread.sleep(10);
            } catch (InterruptedException e) {
                return false;
            }
        }
        return false;
    }

    static String[] photos(int count) {
        String[] entries = new String[2 * count];
        for (int i = 0; i < count; ++i) {
            entries[2 * i] = "image" + (i + 1) + ".jpg";
            entries[2 * i + 1] = photo(4000 - 100 * i, 3000 + 50 * i);
        }
        return entries;
    }

    // ------------------------------------------------------------------
    // The phone's lifecycle with the settings as they come.

    static void lifecycle() {
        Home home = new Home("image1.jpg", photo(4000, 3000), "image2.jpg", photo(3000, 4000), "image3.jpg",
                photo(8000, 2000));
        home.start(1080, 1920);
        home.shows("image1.jpg");
        home.decodedToFit();
        checkEquals(List.of("image1.jpg"), World.decodedNames(), "decoded at start");

        // 10 s of visible time, then a cross-fade of 800 ms.
        World.advance(9_990);
        home.shows("image1.jpg");
        World.advance(20);
        World.advance(400);
        Screen.Frame mid = home.screen.last();
        checkEquals(2, mid.layers.size(), "during the cross-fade both photos are drawn");
        if (mid.layers.size() == 2) {
            checkEquals("image1.jpg", World.sourceOf(mid.layers.get(0).bitmap).name, "fading out");
            checkEquals("image2.jpg", World.sourceOf(mid.layers.get(1).bitmap).name, "fading in");
            checkEquals(255, mid.layers.get(0).alpha, "the photo fading out stays opaque below");
            int alpha = mid.layers.get(1).alpha;
            check(alpha > 64 && alpha < 192, "half way through the fade the new photo is half opaque: " + alpha);
            home.fills(mid, mid.layers.get(0));
            home.fills(mid, mid.layers.get(1));
        }
        checkEquals(2, World.alive(), "bitmaps during the fade");
        World.advance(500);
        home.shows("image2.jpg");
        checkEquals(1, World.alive(), "bitmaps after the fade");
        long shownAt = World.now() - 900;

        // Hidden time does not count: 4 s visible, a minute hidden, then 6 s more.
        World.runUntil(shownAt + 4_000);
        int framesBefore = home.screen.frames.size();
        home.visible(false);
        World.advance(60_000);
        checkEquals(framesBefore, home.screen.frames.size(), "frames drawn while hidden");
        checkEquals(2, World.decodedNames().size(), "decodes while hidden");
        home.visible(true);
        home.shows("image2.jpg");
        World.advance(5_900);
        home.shows("image2.jpg");
        checkEquals(2, World.decodedNames().size(), "decodes before 10 s of visible time");
        World.advance(200);
        checkEquals(3, World.decodedNames().size(), "decodes after 10 s of visible time");
        home.faded();
        home.shows("image3.jpg");

        // Panning: the panorama follows the home screen's pages.
        home.pan(0f);
        Screen.Layer first = home.screen.last().top();
        check(Math.abs(first.left) < 0.5f, "first page: the photo's left edge at the screen's left: " + first.left);
        home.pan(1f);
        Screen.Layer last = home.screen.last().top();
        check(Math.abs(last.right - 1080) < 0.5f, "last page: the photo's right edge at the screen's right: "
                        + last.right);
        home.shows("image3.jpg");
        home.decodedToFit();

        // A double tap: the next photo (round again to the first).
        home.doubleTap();
        home.faded();
        home.shows("image1.jpg");
        checkEquals(4, World.decodedNames().size(), "decodes after the double tap");

        // Rotation: at once a frame of the new size, filled; then the photo
        // decoded again for that size, and no other photo.
        home.engine.onSurfaceChanged(home.screen, 1, 1920, 1080);
        home.screen.width = 1920;
        home.screen.height = 1080;
        World.settle();
        home.shows("image1.jpg");
        home.decodedToFit();
        checkEquals(List.of("image1.jpg", "image2.jpg", "image3.jpg", "image1.jpg", "image1.jpg"),
                World.decodedNames(), "decodes after the rotation");
        home.resize(1080, 1920);
        home.shows("image1.jpg");
        home.decodedToFit();

        atRest(2);
        Preferences prefs = home.prefs();
        home.destroy();
        checkEquals(0, World.alive(), "bitmaps after teardown");
        checkEquals(0, home.phone.receiverCount(), "receivers after teardown");
        checkEquals(0, prefs.listenerCount(), "settings listeners after teardown");
        checkEquals(0, World.pendingOnMain(), "work left for the main thread after teardown");
        check(decoderThreadsEnded(), "the decoder thread ends with the engine");
    }

    // ------------------------------------------------------------------
    // Decoding happens on the decoder thread; requests meanwhile wait.

    static void offTheMainThread() {
        Home home = new Home(photos(3));
        home.start(1080, 1920);
        home.shows("image1.jpg");

        World.hold();
        home.doubleTap();
        check(World.awaitHeld(5000), "the decode runs on a thread of its own");
        World.advance(500);
        home.shows("image1.jpg");

        // Another tap, and the interval running out, while the decode runs.
        home.doubleTap();
        World.advance(15_000);
        checkEquals(List.of("image1.jpg", "image2.jpg"), World.decodedNames(), "decodes while one runs");
        checkEquals(1, World.running(), "decodes running");
        home.shows("image1.jpg");

        // The photo comes: the fade starts at once; the tap that waited is served after it.
        World.release();
        World.settle();
        Screen.Frame frame = home.screen.last();
        checkEquals(2, frame.layers.size(), "the fade starts as the photo is ready");
        home.faded();
        home.faded();
        home.shows("image3.jpg");
        checkEquals(List.of("image1.jpg", "image2.jpg", "image3.jpg"), World.decodedNames(),
                "the waiting request is served once");
        atRest(2);
        home.destroy();
        checkEquals(0, World.alive(), "bitmaps after teardown");
    }

    /** Teardown while a decode runs: its bitmap is recycled when it comes back. */
    static void teardownDuringDecode() {
        Home home = new Home(photos(2));
        home.start(1080, 1920);
        World.hold();
        home.doubleTap();
        check(World.awaitHeld(5000), "a decode runs");
        home.visible(false);
        home.screen.exists = false;
        home.engine.onSurfaceDestroyed(home.screen);
        home.engine.onDestroy();
        invoke(WallpaperService.Engine.class, "detach", new Class<?>[0], home.engine);
        World.release();
        World.settle();
        check(decoderThreadsEnded(), "the decoder thread ends");
        World.settle();
        checkEquals(0, World.alive(), "bitmaps after teardown");
        atRest(2);
    }

    // ------------------------------------------------------------------
    // Photos that cannot be decoded are tried once.

    static void brokenPhotos() {
        String good = photo(4000, 3000);
        Object[][] cases = {
            // entries, photos shown in turn, the clock keeps running
            { new String[] { "a.jpg", good, "b.jpg", BROKEN, "c.jpg", MISSING, "", MISSING },
                List.of("a.jpg"), false },
            { new String[] { "a.jpg", BROKEN, "b.jpg", good, "c.jpg", BROKEN }, List.of("b.jpg"), false },
            { new String[] { "a.jpg", BROKEN, "b.jpg", MISSING }, List.of(""), false },
            { new String[] { "a.jpg", good, "b.jpg", BROKEN, "c.jpg", good }, List.of("a.jpg", "c.jpg"), true },
            { new String[] { "a.jpg", good }, List.of("a.jpg"), false },
            { new String[] {}, List.of(""), false },
        };
        for (Object[] row : cases) {
            String[] entries = (String[]) row[0];
            @SuppressWarnings("unchecked")
            List<String> shown = (List<String>) row[1];
            boolean clock = (Boolean) row[2];
            scenario = "broken photos " + Arrays.toString(entries).replace(BROKEN, "BROKEN").replace("\n", "");
            Home home = new Home(entries);
            home.start(1080, 1920);
            // Ten minutes of visible time, looking every second.
            List<String> seen = new ArrayList<>();
            for (int s = 0; s < 600; ++s) {
                String now = home.showing();
                if (seen.isEmpty() || !seen.get(seen.size() - 1).equals(now)) {
                    seen.add(now);
                }
                World.advance(1000);
            }
            List<String> expected = new ArrayList<>();
            for (int i = 0; i < seen.size(); ++i) {
                expected.add(shown.get(i % shown.size()));
            }
            checkEquals(expected, seen, "photos shown in turn");
            if (clock) {
                check(seen.size() >= 50, "a change every 10 s, " + seen.size() + " in 10 min");
            }
            // A broken photo is opened once (its bounds do not decode), a missing one tried once.
            for (int i = 0; i < entries.length; i += 2) {
                if (entries[i + 1] == null || entries[i + 1].equals(BROKEN)) {
                    check(World.opens(entries[i]) <= 1, entries[i] + " tried " + World.opens(entries[i])
                                    + " times in 10 min");
                }
            }
            if (!clock) {
                for (String name : shown) {
                    if (!name.isEmpty()) {
                        checkEquals(1, Collections.frequency(World.decodedNames(), name),
                                "decodes of the only usable photo " + name);
                    }
                }
                checkEquals(0, World.pendingOnMain(), "the clock stops");
                int decodes = World.decodedNames().size();
                World.advance(3_600_000);
                checkEquals(decodes, World.decodedNames().size(), "decodes in the hour after");
            }
            home.faded();
            home.shows(home.showing());
            atRest(2);
            home.destroy();
            checkEquals(0, World.alive(), "bitmaps after teardown");
        }
    }

    // ------------------------------------------------------------------
    // Numbers in the photo list are read by the desktop's rules: ASCII
    // decimal digits with an optional sign, a fraction also with a point and
    // an exponent, the blanks the desktop trims around them, no length
    // limit. What the desktop refuses the phone refuses too, and does what
    // the desktop does: a focus is centred, an own time is the interval, a
    // setting keeps its default; a focus out of range is clamped, an own
    // time over a day is a day.

    static String shown(String text) {
        return text.length() > 24 ? text.substring(0, 12) + "... (" + text.length() + " characters)" : text;
    }

    static void numbers() {
        String nines = "9".repeat(10_000);
        String arabicIndic = "\u0660".repeat(9_998) + "\u0663\u0660";
        String zeros = "0".repeat(9_998) + "30";
        // text (as focusX, seconds and interval); the focus, the own time (ms)
        // and the interval (ms) the phone reads
        Object[][] rows = {
            // refused by the desktop
            { "\u0663\u0660", 0.5f, 0, 10_000L },
            { "\uff13\uff10", 0.5f, 0, 10_000L },
            { "Infinity", 0.5f, 0, 10_000L },
            { "-Infinity", 0.5f, 0, 10_000L },
            { "0.3f", 0.5f, 0, 10_000L },
            { "0.3D", 0.5f, 0, 10_000L },
            { "0x1p-2", 0.5f, 0, 10_000L },
            { "1e999", 0.5f, 0, 10_000L },
            { "1e-400", 0.5f, 0, 10_000L },
            { nines, 0.5f, 0, 10_000L },
            { arabicIndic, 0.5f, 0, 10_000L },
            // read by the desktop: blanks it trims that Java's trim() keeps
            { "\u00a030\u3000", 1f, 30_000, 30_000L },
            // read as before
            { "30", 1f, 30_000, 30_000L },
            { " +30 ", 1f, 30_000, 30_000L },
            { "-1", 0f, 0, -1L },
            { "0.25", 0.25f, 0, 10_000L },
            { "1e-05", 1e-5f, 0, 10_000L },
            { "1e3", 1f, 0, 10_000L },
            { "NaN", 0.5f, 0, 10_000L },
            { "0x10", 0.5f, 0, 10_000L },
            { zeros, 1f, 30_000, 30_000L },
        };
        for (Object[] row : rows) {
            String text = (String) row[0];
            scenario = "numbers: " + shown(text);
            Home home = new Home(photos(1)).withListAttributes("interval=\"" + text + "\"");
            home.withEntryAttributes("image1.jpg", "focusX=\"" + text + "\" seconds=\"" + text + "\"");
            home.start(1080, 1920);
            float[] focus = (float[]) ((List<?>) field(home.engine, "focus")).get(0);
            int[] framing = (int[]) ((List<?>) field(home.engine, "framing")).get(0);
            checkEquals(row[1], focus[0], "focus");
            checkEquals(row[2], framing[2], "own time");
            checkEquals(row[3], GlimsetSettings.interval(GlimsetSettings.preferences(home.phone)), "interval");
            home.destroy();
        }
    }

    static Object field(Object target, String name) {
        try {
            java.lang.reflect.Field f = target.getClass().getDeclaredField(name);
            f.setAccessible(true);
            return f.get(target);
        } catch (ReflectiveOperationException e) {
            throw new AssertionError(name + ": " + e, e);
        }
    }

    // ------------------------------------------------------------------
    // The settings screen, and the engine applying each choice at once.

    static GlimsetSettings openSettings(Home home) {
        GlimsetSettings settings = new GlimsetSettings();
        invoke(ContextWrapper.class, "attachBaseContext", new Class<?>[] { Context.class }, settings, home.phone);
        invoke(GlimsetSettings.class, "onCreate", new Class<?>[] { Bundle.class }, settings, (Object) null);
        return settings;
    }

    static String text(String name) {
        Integer id = stringIds.get(name);
        return id == null ? null : World.string(id);
    }

    // The settings chosen on the desktop are what a fresh install starts
    // with, on the settings screen and in the engine, until a choice on the
    // phone; values the phone does not offer leave its own defaults.
    static void builtWithSettings() {
        // attributes; then the interval's choice id, shuffled, fade, pan, dim choice id that the screen shows
        Object[][] rows = {
            { "interval=\"3600\" shuffle=\"1\" fade=\"0\" pan=\"0\" dim=\"40\"", 7, true, false, false, 303 },
            { "interval=\"-1\" dim=\"60\"", 11, false, true, true, 304 },
            { "interval=\"0\" shuffle=\"0\" fade=\"1\" pan=\"1\" dim=\"0\"", 12, false, true, true, 301 },
            { "interval=\"7\" shuffle=\"2\" fade=\"yes\" pan=\"-1\" dim=\"30\"", 1, false, true, true, 301 },
            { "interval=\" 30 \" dim=\"99999999999\" fade=\"\"", 2, false, true, true, 301 },
        };
        for (Object[] row : rows) {
            scenario = "built with " + row[0];
            Home home = new Home(photos(3)).withListAttributes((String) row[0]);
            // The settings screen may come first, before the wallpaper runs.
            GlimsetSettings settings = openSettings(home);
            RadioGroup intervals = (RadioGroup) settings.findViewById(1).getParent();
            checkEquals(row[1], intervals.getCheckedRadioButtonId(), "interval shown");
            checkEquals(row[2], ((RadioButton) settings.findViewById(102)).isChecked(), "shuffled shown");
            checkEquals(row[3], ((CheckBox) settings.findViewById(201)).isChecked(), "fade shown");
            checkEquals(row[4], ((CheckBox) settings.findViewById(202)).isChecked(), "pan shown");
            RadioGroup dims = (RadioGroup) settings.findViewById(301).getParent();
            checkEquals(row[5], dims.getCheckedRadioButtonId(), "dim shown");
            home.start(1080, 1920);
            // Shuffled, any photo may come first.
            home.shows((Boolean) row[2] ? home.showing() : "image1.jpg");
            int dim = ((Integer) row[5] - 301) * 20;
            checkEquals(dim == 0 ? List.of() : List.of((dim * 255 / 100) << 24), home.screen.last().overlays,
                    "the engine darkens as built");
            home.destroy();
        }

        // A choice on the phone holds; the other settings stay as built.
        scenario = "built with settings, then chosen on the phone";
        Home home = new Home(photos(3)).withListAttributes("interval=\"3600\" dim=\"40\"");
        home.start(1080, 1920);
        ((RadioButton) openSettings(home).findViewById(2)).performClick();
        World.settle();
        GlimsetSettings again = openSettings(home);
        checkEquals(2, ((RadioGroup) again.findViewById(1).getParent()).getCheckedRadioButtonId(), "the phone's choice");
        checkEquals(303, ((RadioGroup) again.findViewById(301).getParent()).getCheckedRadioButtonId(), "dim as built");
        home.destroy();
    }

    // ------------------------------------------------------------------
    // Framing: each photo drawn as its entry says, checked in the pixels.

    /** The photos' quarters: top left, top right, bottom left, bottom right. */
    static final int[] QUARTERS = { 0xffd02020, 0xff20b040, 0xff2040d0, 0xffe0c020 };

    static final Map<String, byte[]> quarterPhotos = new TreeMap<>();

    /** A PNG of width x height in four quarters of the colours QUARTERS. */
    static String quarterPhoto(int width, int height) {
        byte[] png = quarterPhotos.computeIfAbsent(width + "x" + height, key -> {
            BufferedImage image = new BufferedImage(width, height, BufferedImage.TYPE_INT_RGB);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    image.setRGB(x, y, QUARTERS[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)]);
                }
            }
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            try {
                ImageIO.write(image, "png", out);
            } catch (IOException e) {
                throw new AssertionError(e);
            }
            return out.toByteArray();
        });
        return new String(png, StandardCharsets.ISO_8859_1);
    }

    static Path framedPhotos;

    /** One row of the framed photos' table that the desktop's test reads too. */
    static final class FramedRow {
        int photoWidth;
        int photoHeight;
        int screenWidth;
        int screenHeight;
        /** "-" filling, "blur" or "#rrggbb" fitted. */
        String bars;
        /** x, y, w, h on the first, middle and last page. */
        float[][] pages = new float[3][];
        String attributes;
        String line;
    }

    static List<FramedRow> framedRows() throws IOException {
        List<FramedRow> rows = new ArrayList<>();
        Pattern row = Pattern.compile("^(\\d+)x(\\d+)\\s+(\\d+)x(\\d+)\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s*(.*)$");
        for (String line : Files.readAllLines(framedPhotos, StandardCharsets.UTF_8)) {
            line = line.trim();
            if (line.isEmpty() || line.startsWith("#")) {
                continue;
            }
            Matcher m = row.matcher(line);
            if (!m.matches()) {
                throw new AssertionError("not a row of " + framedPhotos + ": " + line);
            }
            FramedRow r = new FramedRow();
            r.photoWidth = Integer.parseInt(m.group(1));
            r.photoHeight = Integer.parseInt(m.group(2));
            r.screenWidth = Integer.parseInt(m.group(3));
            r.screenHeight = Integer.parseInt(m.group(4));
            r.bars = m.group(5);
            for (int i = 0; i < 3; ++i) {
                String[] v = m.group(6 + i).split(",");
                r.pages[i] = new float[] { Float.parseFloat(v[0]), Float.parseFloat(v[1]), Float.parseFloat(v[2]),
                    Float.parseFloat(v[3]) };
            }
            r.attributes = m.group(9);
            r.line = line;
            rows.add(r);
        }
        return rows;
    }

    static int channelDistance(int a, int b) {
        int d = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            d = Math.max(d, Math.abs(((a >> shift) & 0xff) - ((b >> shift) & 0xff)));
        }
        return d;
    }

    static String hex(int argb) {
        return String.format("#%06x", argb & 0xffffff);
    }

    // A photo of four coloured quarters drawn as each row of the shared
    // table says: on every page the photo is where the desktop puts it, the
    // screen's pixels inside it show the quarter of the photo that falls
    // there, and the bars beside a fitted photo are its colour, or a
    // blurred copy of the photo (soft, each side of it the colour of the
    // photo's quarters there), made small on the decoder thread.
    static void framing() {
        List<FramedRow> rows;
        try {
            rows = framedRows();
        } catch (IOException e) {
            throw new AssertionError(e);
        }
        check(rows.size() >= 20, "rows in " + framedPhotos + ": " + rows.size());
        for (FramedRow row : rows) {
            scenario = "framing " + row.line.replaceAll("\\s+", " ");
            Home home = new Home("framed.png", quarterPhoto(row.photoWidth, row.photoHeight));
            if (!row.attributes.isEmpty()) {
                home.withEntryAttributes("framed.png", row.attributes);
            }
            home.screen.paints = true;
            home.start(row.screenWidth, row.screenHeight);
            float[] pages = { 0f, 0.5f, 1f };
            for (int i = 0; i < 3; ++i) {
                home.pan(pages[i]);
                Screen.Frame frame = home.screen.last();
                Screen.Layer top = frame.top();
                checkEquals("framed.png", home.showing(), "photo on screen");
                if (top == null) {
                    break;
                }
                float[] r = row.pages[i];
                String where = "page " + pages[i] + ": ";
                check(Math.abs(top.left - r[0]) < 0.01f && Math.abs(top.top - r[1]) < 0.01f
                                && Math.abs(top.right - top.left - r[2]) < 0.01f
                                && Math.abs(top.bottom - top.top - r[3]) < 0.01f,
                        where + "drawn at " + top.left + "," + top.top + " " + (top.right - top.left) + " x "
                                + (top.bottom - top.top) + ", expected " + Arrays.toString(r));
                checkPixels(frame, r, row.bars, where);
            }
            if (row.bars.equals("-")) {
                home.decodedToFit();
            } else {
                checkBars(home.screen.last(), row.bars);
                home.decodedToFitWhole();
            }
            atRest(2);
            check(World.copiesAlive() <= (row.bars.equals("blur") ? 1 : 0),
                    "blurred copies kept: " + World.copiesAlive());
            home.destroy();
            checkEquals(0, World.alive(), "bitmaps after teardown");
            checkEquals(0, World.copiesAlive(), "blurred copies after teardown");
        }
    }

    /**
     * On a grid over the screen: inside the photo's rectangle r, the colour
     * of the photo's quarter there; outside, the bars' colour ("#rrggbb"),
     * or for a blurred copy neither the background nor the photo's edge.
     * Points within 3 pixels of an edge are left out.
     */
    static void checkPixels(Screen.Frame frame, float[] r, String bars, String where) {
        int wrong = 0;
        String first = null;
        for (int gy = 0; gy < 24; ++gy) {
            for (int gx = 0; gx < 24; ++gx) {
                int x = (int) ((gx + 0.5) * frame.width / 24);
                int y = (int) ((gy + 0.5) * frame.height / 24);
                float cx = x + 0.5f;
                float cy = y + 0.5f;
                float inX = Math.min(cx - r[0], r[0] + r[2] - cx);
                float inY = Math.min(cy - r[1], r[1] + r[3] - cy);
                float midX = Math.abs(cx - (r[0] + r[2] / 2));
                float midY = Math.abs(cy - (r[1] + r[3] / 2));
                Integer expected = null;
                if (inX >= 3 && inY >= 3 && midX >= 3 && midY >= 3) {
                    expected = QUARTERS[(cy < r[1] + r[3] / 2 ? 0 : 2) + (cx < r[0] + r[2] / 2 ? 0 : 1)];
                } else if ((inX <= -3 || inY <= -3) && bars.startsWith("#")) {
                    expected = 0xff000000 | Integer.parseInt(bars.substring(1), 16);
                } else if (inX <= -3 || inY <= -3) {
                    int pixel = frame.pixel(x, y);
                    if (channelDistance(pixel, 0xff15171c) < 8) {
                        wrong++;
                        first = first == null ? x + "," + y + " is the background in the bars" : first;
                    }
                    continue;
                }
                if (expected == null) {
                    continue;
                }
                int pixel = frame.pixel(x, y);
                if (channelDistance(pixel, expected) > 3) {
                    wrong++;
                    first = first == null ? x + "," + y + ": " + hex(pixel) + ", expected " + hex(expected) : first;
                }
            }
        }
        check(wrong == 0, where + wrong + " points show the wrong colour, the first " + first);
    }

    /**
     * The bars of a fitted photo: a colour, drawn clipped beside the photo;
     * or a blurred copy, at most 64 pixels a side, stretched to cover the
     * screen, and soft: across a bar no step between neighbouring pixels is
     * sharp, and each end of it has the colour of the photo's quarters there.
     */
    static void checkBars(Screen.Frame frame, String bars) {
        if (bars.startsWith("#")) {
            checkEquals(List.of(), frame.copies, "no blurred copy drawn");
            check(!frame.clipped.isEmpty(), "the bars' colour drawn beside the photo");
            return;
        }
        check(!frame.copies.isEmpty(), "the blurred copy drawn in the bars");
        if (frame.copies.isEmpty()) {
            return;
        }
        Screen.Layer blur = frame.copies.get(0);
        // The size the desktop's geometry gives it: the photo's bitmap halved
        // at least once, then while a side is over 64.
        int w = frame.top().bitmap.getWidth();
        int h = frame.top().bitmap.getHeight();
        do {
            w = Math.max(1, w / 2);
            h = Math.max(1, h / 2);
        } while (w > 64 || h > 64);
        checkEquals(w + "x" + h, blur.bitmap.getWidth() + "x" + blur.bitmap.getHeight(), "the blurred copy's size");
        check(blur.left <= 0.5f && blur.top <= 0.5f && blur.right >= frame.width - 0.5f
                        && blur.bottom >= frame.height - 0.5f,
                "the blurred copy covers the screen: " + blur.left + "," + blur.top + " to " + blur.right + ","
                        + blur.bottom);
        Screen.Layer photo = frame.top();
        boolean sideBars = photo.left > 3;
        // A line through the middle of the first bar, across the copy's middle.
        int length = sideBars ? frame.height : frame.width;
        int across = sideBars ? (int) (photo.left / 2) : (int) (photo.top / 2);
        int worst = 0;
        int[] line = new int[length];
        for (int i = 0; i < length; ++i) {
            line[i] = sideBars ? frame.pixel(across, i) : frame.pixel(i, across);
            if (i > 0) {
                worst = Math.max(worst, channelDistance(line[i - 1], line[i]));
            }
        }
        check(worst <= 12, "the bars are soft: a step of " + worst + " between neighbouring pixels");
        // Its ends: the quarters on that side of the photo (the first bar is
        // above or left of the photo: top left, then top right or bottom left).
        int near = QUARTERS[0];
        int far = QUARTERS[sideBars ? 2 : 1];
        check(channelDistance(line[length / 20], near) <= 16,
                "the bar's start is " + hex(line[length / 20]) + ", the photo's quarter there " + hex(near));
        check(channelDistance(line[length - 1 - length / 20], far) <= 16,
                "the bar's end is " + hex(line[length - 1 - length / 20]) + ", the photo's quarter there " + hex(far));
    }

    static int blend(int below, int above, int alpha) {
        int out = 0xff000000;
        for (int shift = 0; shift <= 16; shift += 8) {
            int b = (below >> shift) & 0xff;
            int a = (above >> shift) & 0xff;
            out |= Math.round(a * (alpha / 255f) + b * (1 - alpha / 255f)) << shift;
        }
        return out;
    }

    // While a fitted photo fades in over the photo before, its bars fade in
    // beside it and never under it: inside the photo the screen mixes the
    // two photos only, in the bars the photo before and the bars.
    static void fittedPhotoFadesIn() {
        for (String bars : new String[] { "#ff00ff", "blur" }) {
            scenario = "a fitted photo fades in, bars " + bars;
            Home home = new Home("a.png", quarterPhoto(600, 400), "b.png", quarterPhoto(600, 400));
            home.withEntryAttributes("a.png", "focusX=\"0\" focusY=\"0\"");
            home.withEntryAttributes("b.png", "fit=\"fit\" bars=\"" + bars + "\"");
            home.screen.paints = true;
            home.start(1080, 2400);
            home.shows("a.png");
            home.doubleTap();
            World.advance(400);
            Screen.Frame frame = home.screen.last();
            checkEquals(2, frame.layers.size(), "both photos drawn while fading");
            if (frame.layers.size() != 2) {
                home.destroy();
                continue;
            }
            int alpha = frame.layers.get(1).alpha;
            check(alpha > 32 && alpha < 224, "half way through the fade: " + alpha);
            // b fitted at 0,840 1080 x 720; a filling from its top left corner,
            // 3600 x 2400 at 0,0: at 810,1000 a shows its top left quarter, b
            // its top right one.
            int inside = frame.pixel(810, 1000);
            int expected = blend(QUARTERS[0], QUARTERS[1], alpha);
            check(channelDistance(inside, expected) <= 3,
                    "inside the photo fading in " + hex(inside) + ", the two photos mixed " + hex(expected));
            if (bars.startsWith("#")) {
                int bar = frame.pixel(810, 300);
                int barExpected = blend(QUARTERS[0], 0xffff00ff, alpha);
                check(channelDistance(bar, barExpected) <= 3,
                        "in the bars " + hex(bar) + ", the photo before and the bars mixed " + hex(barExpected));
            }
            home.faded();
            atRest(2);
            home.destroy();
            checkEquals(0, World.copiesAlive(), "blurred copies after teardown");
        }
    }

    // A fitted photo turned with the phone: decoded again for the new
    // size with a new blurred copy, drawn as the table says for that screen,
    // the copy before freed.
    static void fittedPhotoTurned() {
        Home home = new Home("b.png", quarterPhoto(600, 400));
        home.withEntryAttributes("b.png", "fit=\"fit\"");
        home.screen.paints = true;
        home.start(1080, 2400);
        home.resize(2400, 1080);
        Screen.Frame frame = home.screen.last();
        Screen.Layer top = frame.top();
        check(Math.abs(top.left - 390) < 0.01f && Math.abs(top.top) < 0.01f && Math.abs(top.right - 2010) < 0.01f
                        && Math.abs(top.bottom - 1080) < 0.01f,
                "turned: drawn at " + top.left + "," + top.top + " to " + top.right + "," + top.bottom);
        checkPixels(frame, new float[] { 390, 0, 1620, 1080 }, "blur", "turned: ");
        checkBars(frame, "blur");
        checkEquals(1, World.copiesAlive(), "blurred copies after turning");
        atRest(2);
        home.destroy();
        checkEquals(0, World.copiesAlive(), "blurred copies after teardown");
    }

    // A photo's own time (seconds= of its entry) replaces the interval for
    // that photo, in visible time as the interval; a value that is none is
    // the interval, and more than a day is a day. Photos that change only on
    // a double tap do not change by themselves, own time or not.
    static void ownTime() {
        Home home = new Home("image1.jpg", photo(4000, 3000), "image2.jpg", photo(3000, 4000), "image3.jpg",
                photo(3600, 3000), "image4.jpg", photo(3000, 3000), "image5.jpg", photo(3200, 2000));
        home.withEntryAttributes("image1.jpg", "seconds=\"3\"");
        home.withEntryAttributes("image3.jpg", "seconds=\" 25 \"");
        home.withEntryAttributes("image4.jpg", "seconds=\"-4\"");
        home.withEntryAttributes("image5.jpg", "seconds=\"99999999999\"");
        home.start(1080, 1920);
        // photo, its time in ms
        Object[][] times = { { "image1.jpg", 3_000L }, { "image2.jpg", 10_000L }, { "image3.jpg", 25_000L },
            { "image4.jpg", 10_000L }, { "image5.jpg", 86_400_000L } };
        for (Object[] t : times) {
            scenario = "own time: " + t[0];
            String photo = (String) t[0];
            long time = (Long) t[1];
            checkEquals(photo, home.showing(), "photo on screen");
            long shownAt = home.shownAt();
            // Half of it seen, a minute hidden, which does not count.
            World.runUntil(shownAt + time / 2);
            home.visible(false);
            World.advance(60_000);
            home.visible(true);
            World.runUntil(World.now() + time - time / 2 - 20);
            checkEquals(photo, home.showing(), "just before its time");
            World.advance(40);
            check(!photo.equals(home.showing()), "a new photo after its time: " + home.showing());
            home.faded();
        }
        home.destroy();

        scenario = "own time: only on double tap";
        home = new Home("image1.jpg", photo(4000, 3000), "image2.jpg", photo(3000, 4000));
        home.withEntryAttributes("image1.jpg", "seconds=\"3\"");
        home.prefs().edit().putInt("interval", 0).apply();
        home.start(1080, 1920);
        World.advance(2 * 86_400_000L);
        home.shows("image1.jpg");
        home.doubleTap();
        home.faded();
        home.shows("image2.jpg");
        atRest(2);
        home.destroy();
    }

    static void settings() {
        // id of the choice, string name, seconds stored (0 only on double tap, -1 screen on)
        Object[][] intervals = {
            { 1, "change_10s", 10 }, { 2, "change_30s", 30 }, { 3, "change_1min", 60 }, { 4, "change_5min", 300 },
            { 5, "change_15min", 900 }, { 6, "change_30min", 1800 }, { 7, "change_1h", 3600 },
            { 8, "change_6h", 21600 }, { 9, "change_12h", 43200 }, { 10, "change_24h", 86400 },
            { 11, "change_screen_on", -1 }, { 12, "change_double_tap", 0 },
        };
        Home home = new Home(photos(5));
        home.start(1080, 1920);
        GlimsetSettings settings = openSettings(home);

        scenario = "settings screen";
        RadioButton tenSeconds = settings.findViewById(1);
        check(tenSeconds != null && tenSeconds.getParent() instanceof RadioGroup, "the interval choices");
        RadioGroup group = (RadioGroup) tenSeconds.getParent();
        checkEquals(intervals.length, group.getChildCount(), "interval choices");
        checkEquals(1, group.getCheckedRadioButtonId(), "chosen at first: 10 s");
        for (Object[] row : intervals) {
            RadioButton button = settings.findViewById((Integer) row[0]);
            check(button != null, "choice " + row[1]);
            if (button != null) {
                check(text((String) row[1]) != null, row[1] + " is a string resource");
                checkEquals(text((String) row[1]), button.getText().toString(), "label of choice " + row[0]);
            }
        }
        Object[][] others = { { 101, "order_listed", RadioButton.class, true },
            { 102, "order_shuffled", RadioButton.class, false }, { 201, "settings_fade", CheckBox.class, true },
            { 202, "settings_pan", CheckBox.class, true } };
        for (Object[] row : others) {
            View view = settings.findViewById((Integer) row[0]);
            check(((Class<?>) row[2]).isInstance(view), row[1] + " is a " + ((Class<?>) row[2]).getSimpleName());
            if (view instanceof CompoundButton) {
                checkEquals(text((String) row[1]), ((CompoundButton) view).getText().toString(), "label " + row[1]);
                checkEquals(row[3], ((CompoundButton) view).isChecked(), "at first " + row[1]);
            }
        }

        // Each interval: stored, and the next photo after that much visible time.
        for (Object[] row : intervals) {
            int seconds = (Integer) row[2];
            scenario = "settings: " + row[1];
            ((RadioButton) settings.findViewById((Integer) row[0])).performClick();
            World.settle();
            checkEquals(seconds, home.prefs().getInt("interval", 10), "stored");
            checkEquals(row[0], group.getCheckedRadioButtonId(), "chosen");
            home.doubleTap();
            home.faded();
            World.settle();
            String before = home.showing();
            long shownAt = home.shownAt();
            if (seconds > 0) {
                World.runUntil(shownAt + seconds * 1000L - 5);
                checkEquals(before, home.showing(), "just before the interval");
                World.runUntil(shownAt + seconds * 1000L + 5);
                check(!before.equals(home.showing()), "a new photo after " + seconds + " s");
                home.faded();
                continue;
            }
            World.advance(86_400_000L * 2);
            checkEquals(before, home.showing(), "two days later");
            home.screenOff();
            World.advance(60_000);
            home.screenOn();
            home.faded();
            checkEquals(seconds < 0, !before.equals(home.showing()), "a new photo when the screen is turned on");
            before = home.showing();
            home.doubleTap();
            home.faded();
            check(!before.equals(home.showing()), "a double tap still gives the next photo");
        }

        // Shuffled: each photo once per round, not always as listed.
        scenario = "settings: shuffled";
        ((RadioButton) settings.findViewById(102)).performClick();
        World.settle();
        checkEquals(true, home.prefs().get("shuffle"), "stored");
        List<String> sequence = new ArrayList<>();
        sequence.add(home.showing());
        for (int i = 0; i < 5 * 6 - 1; ++i) {
            home.doubleTap();
            home.faded();
            sequence.add(home.showing());
        }
        boolean allListed = true;
        for (int round = 0; round < 6; ++round) {
            List<String> part = sequence.subList(5 * round, 5 * round + 5);
            checkEquals(5, new HashSet<>(part).size(), "round " + (round + 1) + " " + part + " shows every photo");
            for (int i = 1; i < 5; ++i) {
                allListed &= next(part.get(i - 1)).equals(part.get(i));
            }
        }
        check(!allListed, "the shuffled order is not the listed one: " + sequence);

        scenario = "settings: as listed";
        ((RadioButton) settings.findViewById(101)).performClick();
        World.settle();
        checkEquals(false, home.prefs().get("shuffle"), "stored");
        for (int i = 0; i < 6; ++i) {
            String before = home.showing();
            home.doubleTap();
            home.faded();
            checkEquals(next(before), home.showing(), "the photo after " + before);
        }

        // Fade off: the next photo at once, the one before released.
        scenario = "settings: fade";
        CheckBox fade = settings.findViewById(201);
        fade.performClick();
        World.settle();
        checkEquals(false, home.prefs().get("fade"), "stored");
        String before = home.showing();
        home.doubleTap();
        home.shows(next(before));
        checkEquals(1, World.alive(), "bitmaps right after the change");
        fade.performClick();
        World.settle();
        checkEquals(true, home.prefs().get("fade"), "stored");
        home.doubleTap();
        World.advance(100);
        checkEquals(2, home.screen.last().layers.size(), "fading again");
        home.faded();

        // Panning off: the wide photo stays centred on every page.
        scenario = "settings: panning";
        Home wide = home;
        wide.destroy();
        wide = new Home("wide.jpg", photo(8000, 2000));
        wide.start(1080, 1920);
        GlimsetSettings wideSettings = openSettings(wide);
        CheckBox pan = wideSettings.findViewById(202);
        pan.performClick();
        World.settle();
        checkEquals(false, wide.prefs().get("pan"), "stored");
        wide.pan(0f);
        float left = wide.screen.last().top().left;
        wide.pan(1f);
        checkEquals(left, wide.screen.last().top().left, "the photo stays where it is");
        check(Math.abs(left + (7680 - 1080) / 2f) < 1f, "centred: " + left);
        pan.performClick();
        World.settle();
        checkEquals(true, wide.prefs().get("pan"), "stored");
        check(Math.abs(wide.screen.last().top().right - 1080) < 0.5f, "panning again, at once, to the last page");
        wide.shows("wide.jpg");
        atRest(2);
        wide.destroy();
    }

    /** The string resources of "aapt dump --values resources": an id line, then the value on the next. */
    static void readStrings(java.nio.file.Path dump) throws IOException {
        Pattern resource = Pattern.compile("^\\s*resource (0x[0-9a-f]{8}) [^:]+:string/(\\w+): t=0x03 .*");
        Pattern value = Pattern.compile("^\\s*\\(string(8|16)\\) \"(.*)\"$");
        List<String> lines = Files.readAllLines(dump, StandardCharsets.UTF_8);
        for (int i = 0; i + 1 < lines.size(); ++i) {
            Matcher r = resource.matcher(lines.get(i));
            Matcher v = value.matcher(lines.get(i + 1));
            if (r.matches() && v.matches()) {
                int id = (int) Long.parseLong(r.group(1).substring(2), 16);
                World.strings.put(id, v.group(2).replace("\\\"", "\""));
                stringIds.put(r.group(2), id);
            }
        }
        check(!stringIds.isEmpty(), "string resources read from " + dump);
    }

    static String next(String name) {
        int n = Integer.parseInt(name.replaceAll("\\D", ""));
        return "image" + (n % 5 + 1) + ".jpg";
    }

    // ------------------------------------------------------------------
    // Memory: large photos decoded small enough, at most two bitmaps.

    static void memory() {
        Object[][] screens = { { 1080, 1920 }, { 1920, 1080 }, { 720, 1280 }, { 1440, 3200 } };
        for (Object[] size : screens) {
            int width = (Integer) size[0];
            int height = (Integer) size[1];
            scenario = "memory on " + width + "x" + height;
            Home home = new Home("huge.jpg", photo(12000, 9000), "tall.jpg", photo(6000, 8000), "small.jpg",
                    photo(800, 600), "panorama.jpg", photo(16000, 2000));
            home.start(width, height);
            for (int i = 0; i < 8; ++i) {
                home.shows(home.names.get(i % 4));
                home.decodedToFit();
                checkEquals(1, World.alive(), "bitmaps at rest");
                home.doubleTap();
                home.faded();
            }
            atRest(2);
            home.destroy();
            checkEquals(0, World.alive(), "bitmaps after teardown");
        }
    }

    // ------------------------------------------------------------------
    // The picker's preview beside the home screen: two engines of one
    // service, each with its own decoder, both following the settings.

    static void previewBesideHome() {
        Home home = new Home(photos(3));
        home.start(1080, 1920);
        Screen previewScreen = new Screen();
        WallpaperService.Engine preview = home.service.onCreateEngine();
        invoke(WallpaperService.Engine.class, "attach", new Class<?>[] { SurfaceHolder.class }, preview,
                previewScreen);
        preview.onCreate(previewScreen);
        previewScreen.exists = true;
        previewScreen.width = 540;
        previewScreen.height = 960;
        preview.onSurfaceCreated(previewScreen);
        preview.onSurfaceChanged(previewScreen, 1, 540, 960);
        preview.onVisibilityChanged(true);
        World.settle();
        check(previewScreen.last() != null && previewScreen.last().top() != null, "the preview shows a photo");

        GlimsetSettings settings = openSettings(home);
        ((RadioButton) settings.findViewById(12)).performClick();
        World.settle();
        int decodes = World.decodedNames().size();
        World.advance(3_600_000);
        checkEquals(decodes, World.decodedNames().size(), "decodes in an hour, changes only on double tap");

        preview.onVisibilityChanged(false);
        previewScreen.exists = false;
        preview.onSurfaceDestroyed(previewScreen);
        preview.onDestroy();
        invoke(WallpaperService.Engine.class, "detach", new Class<?>[0], preview);
        World.settle();
        String before = home.showing();
        home.doubleTap();
        home.faded();
        check(!before.equals(home.showing()), "the home screen goes on after the preview closed");
        checkEquals(1, World.alive(), "bitmaps with the preview closed");
        for (String fault : World.faults()) {
            check(false, fault);
        }
        check(World.maxAlive() <= 4, "at most two bitmaps for each engine, there were " + World.maxAlive());
        home.destroy();
        checkEquals(0, World.alive(), "bitmaps after teardown");
        check(decoderThreadsEnded(), "both decoder threads end");
    }

    // ------------------------------------------------------------------
    // Theme colours: from API 27 on the system is told the colours of the
    // photo on screen, as the dim setting darkens it; nothing before.

    static final int RED = 0xc02020;
    static final int GREEN = 0x20a040;
    static final int BLUE = 0x2040c0;

    static Home colourfulHome() {
        return new Home("image1.jpg", photo(4000, 3000, RED), "image2.jpg", photo(3000, 4000, GREEN), "image3.jpg",
                photo(4000, 3000, BLUE), "broken.jpg", BROKEN);
    }

    static void colours() {
        Home home = colourfulHome();
        home.prefs().edit().putInt("interval", 0).apply();
        home.start(1080, 1920);
        home.shows("image1.jpg");
        checkEquals(0xff000000 | RED, home.colorsNow(), "colours given while the first photo shows");
        checkEquals(List.of(0xff000000 | RED), primaries(), "told as the first photo came");

        // Each new photo: the system is told its colours, once.
        home.doubleTap();
        home.faded();
        home.shows("image2.jpg");
        checkEquals(0xff000000 | GREEN, home.lastReported(), "told the second photo's colours");
        home.doubleTap();
        home.faded();
        checkEquals(0xff000000 | BLUE, home.lastReported(), "told the third photo's colours");
        // The photo that does not decode tells nothing; round again to the first.
        home.doubleTap();
        home.faded();
        home.shows("image1.jpg");
        checkEquals(List.of(0xff000000 | RED, 0xff000000 | GREEN, 0xff000000 | BLUE, 0xff000000 | RED), primaries(),
                "one notice per photo shown");

        // Two photos within a second: the platform defers the second notice,
        // which then carries the newest photo's colours.
        World.advance(5000);
        home.doubleTap();
        long first = World.now();
        home.doubleTap();
        // The second photo fades in from about 800 ms on, after the first.
        World.runUntil(first + 1700);
        home.shows("image3.jpg");
        checkEquals(0xff000000 | BLUE, home.colorsNow(), "colours given right after the change");
        checkEquals(0xff000000 | GREEN, home.lastReported(), "the notice within the second waits");
        World.runUntil(first + 2500);
        checkEquals(0xff000000 | BLUE, home.lastReported(), "the deferred notice tells the newest colours");

        // A new screen size decodes the photo on screen again: same colours, no notice.
        int notices = World.colorsReports().size();
        int taken = World.colorsThreads().size();
        home.resize(1920, 1080);
        home.shows("image3.jpg");
        checkEquals(notices, World.colorsReports().size(), "notices after a new screen size");
        checkEquals(taken, World.colorsThreads().size(), "colours taken again after a new screen size");
        for (Thread t : World.colorsThreads()) {
            check(t != World.mainThread(), "colours are taken on the decoder thread, not the main thread");
        }

        // Dim: the colours as the photo is drawn, darkened; told at once.
        for (int dim : new int[] { 40, 60, 0 }) {
            World.advance(2000);
            home.prefs().edit().putInt("dim", dim).apply();
            World.settle();
            Screen.Frame frame = home.screen.last();
            int alpha = frame.overlays.isEmpty() ? 0 : frame.overlays.get(0) >>> 24;
            Integer reported = home.lastReported();
            check(reported != null && looksLike(BLUE, alpha, reported),
                    "dim " + dim + "%: told " + (reported == null ? "none" : Integer.toHexString(reported))
                            + " for the photo under black at alpha " + alpha);
            checkEquals(reported, home.colorsNow(), "dim " + dim + "%: the colours given");
        }

        // Teardown: nothing more is told.
        notices = World.colorsReports().size();
        home.destroy();
        World.advance(5000);
        checkEquals(notices, World.colorsReports().size(), "notices after teardown");
        atRest(2);
    }

    /** The primary colour of every notice so far. */
    static List<Integer> primaries() {
        List<Integer> list = new ArrayList<>();
        for (World.ColorsReport r : World.colorsReports()) {
            list.add(r.primary);
        }
        return list;
    }

    /** argb is rgb as drawn under black of the given alpha, to within one step per channel. */
    static boolean looksLike(int rgb, int alpha, int argb) {
        for (int shift = 0; shift <= 16; shift += 8) {
            double drawn = ((rgb >> shift) & 0xff) * (255 - alpha) / 255.0;
            if (Math.abs(((argb >> shift) & 0xff) - drawn) > 1.01) {
                return false;
            }
        }
        return (argb >>> 24) == 0xff;
    }

    /** Below API 27 the platform has no wallpaper colours: none are taken or told, and nothing fails. */
    static void noColoursBeforeApi27() {
        Build.VERSION.SDK_INT = 26;
        Home home = colourfulHome();
        home.start(1080, 1920);
        home.doubleTap();
        home.faded();
        home.shows("image2.jpg");
        home.prefs().edit().putInt("dim", 20).apply();
        World.settle();
        checkEquals(0, World.colorsReports().size(), "notices of colours");
        checkEquals(0, World.colorsThreads().size(), "colours taken");
        atRest(2);
        home.destroy();
    }

    // ------------------------------------------------------------------
    // The screen-on receiver is registered as the running API level asks.

    static void receivers() {
        for (int level : new int[] { 21, 26, 32, 33, 34, 35 }) {
            Build.VERSION.SDK_INT = level;
            scenario = "receivers on API " + level;
            Home home = new Home(photos(3));
            home.prefs().edit().putInt("interval", -1).apply();
            home.start(1080, 1920);
            List<Phone.Registration> registrations = home.phone.registrations();
            checkEquals(1, registrations.size(), "receivers");
            if (registrations.size() == 1) {
                checkEquals(level >= 33 ? Context.RECEIVER_NOT_EXPORTED : -1, registrations.get(0).flags,
                        "flags of the screen-on receiver");
            }
            // Other apps cannot reach it from API 33 on; the system always can.
            home.phone.broadcast(Intent.ACTION_SCREEN_ON, false);
            World.settle();
            home.faded();
            checkEquals(level < 33 ? "image2.jpg" : "image1.jpg", home.showing(), "after another app's broadcast");
            String before = home.showing();
            home.screenOff();
            home.screenOn();
            home.faded();
            check(!before.equals(home.showing()), "the next photo when the screen is turned on");
            atRest(2);
            home.destroy();
            checkEquals(0, home.phone.receiverCount(), "receivers after teardown");
        }
    }

    // ------------------------------------------------------------------
    // Double taps by the launcher's tap commands, for launchers that pass no
    // touches; one photo per double tap when both come.

    static void tapCommands() {
        Home home = new Home(photos(4));
        home.prefs().edit().putInt("interval", 0).apply();
        home.start(1080, 1920);
        home.shows("image1.jpg");

        scenario = "tap commands: a double tap";
        home.doubleTapCommand();
        home.faded();
        home.shows("image2.jpg");

        scenario = "tap commands: not a double tap";
        World.advance(2000);
        home.tapCommand(500, 900);
        World.advance(60_000);
        checkEquals("image2.jpg", home.showing(), "after one tap");
        home.tapCommand(500, 900);
        World.advance(450);
        home.tapCommand(500, 900);
        home.faded();
        checkEquals("image2.jpg", home.showing(), "after two taps 450 ms apart");
        World.advance(2000);
        home.tapCommand(100, 900);
        World.advance(150);
        home.tapCommand(900, 900);
        home.faded();
        checkEquals("image2.jpg", home.showing(), "after two taps 800 pixels apart");
        World.advance(2000);
        home.engine.onCommand("android.wallpaper.secondaryTap", 500, 900, 0, null, false);
        World.advance(150);
        home.engine.onCommand("android.wallpaper.secondaryTap", 500, 900, 0, null, false);
        World.settle();
        home.faded();
        checkEquals("image2.jpg", home.showing(), "after two commands of another kind");

        scenario = "tap commands: three taps";
        World.advance(2000);
        home.tapCommand(500, 900);
        World.advance(150);
        home.tapCommand(500, 900);
        World.advance(150);
        home.tapCommand(500, 900);
        home.faded();
        home.faded();
        checkEquals("image3.jpg", home.showing(), "three quick taps are one double tap");

        scenario = "tap commands: with touches";
        // A launcher that passes the touches and sends its command for each tap too.
        World.advance(2000);
        home.doubleTapWithCommands();
        home.faded();
        home.faded();
        checkEquals("image4.jpg", home.showing(), "one photo for one double tap");
        World.advance(300);
        home.doubleTapWithCommands();
        home.faded();
        home.faded();
        checkEquals("image1.jpg", home.showing(), "one photo for the next double tap");
        // Once touches stop coming, commands count again.
        World.advance(5000);
        home.doubleTapCommand();
        home.faded();
        home.shows("image2.jpg");
        atRest(2);
        home.destroy();
    }

    // ------------------------------------------------------------------
    // Shuffled: every photo that decodes comes exactly once per round, also
    // beside photos that do not decode (found out during the rounds).

    static void shuffleAroundBrokenPhotos() {
        Object[][] layouts = {
            { new String[] { "a.jpg", BROKEN, "b.jpg", photo(4000, 3000), "c.jpg", BROKEN, "d.jpg",
                photo(3000, 4000), "e.jpg", photo(2000, 1500), "f.jpg", photo(1500, 2000) }, 150 },
            { new String[] { "a.jpg", photo(4000, 3000), "b.jpg", BROKEN, "c.jpg", photo(3000, 4000), "d.jpg",
                MISSING }, 150 },
        };
        for (Object[] layout : layouts) {
            String[] entries = (String[]) layout[0];
            int rounds = (Integer) layout[1];
            List<String> good = new ArrayList<>();
            for (int i = 0; i < entries.length; i += 2) {
                if (entries[i + 1] != null && !entries[i + 1].equals(BROKEN)) {
                    good.add(entries[i]);
                }
            }
            scenario = "shuffled around broken photos, " + good.size() + " of " + entries.length / 2 + " decode";
            Home home = new Home(entries);
            home.prefs().edit().putBoolean("shuffle", true).putInt("interval", 0).apply();
            home.start(1080, 1920);
            List<String> sequence = new ArrayList<>();
            sequence.add(home.showing());
            while (sequence.size() < rounds * good.size()) {
                home.doubleTap();
                home.faded();
                sequence.add(home.showing());
            }
            int faults = 0;
            for (int round = 0; round < rounds && faults < 3; ++round) {
                List<String> part = sequence.subList(round * good.size(), (round + 1) * good.size());
                if (!new HashSet<>(part).equals(new HashSet<>(good))) {
                    faults++;
                    check(false, "round " + (round + 1) + " " + part + " shows every photo that decodes once");
                }
            }
            for (int i = 1; i < sequence.size(); ++i) {
                if (sequence.get(i).equals(sequence.get(i - 1))) {
                    check(false, "photo " + (i + 1) + " " + sequence.get(i) + " repeats the one before");
                    break;
                }
            }
            atRest(2);
            home.destroy();
        }
    }

    // ------------------------------------------------------------------
    // Dim: chosen on the settings screen, drawn over the photo at once.

    static void dim() {
        Home home = new Home(photos(2));
        home.start(1080, 1920);
        GlimsetSettings settings = openSettings(home);
        Object[][] choices = { { 301, "dim_off", 0 }, { 302, "dim_20", 20 }, { 303, "dim_40", 40 },
            { 304, "dim_60", 60 } };
        RadioButton off = settings.findViewById(301);
        check(off != null && off.getParent() instanceof RadioGroup, "the dim choices");
        if (off == null) {
            return;
        }
        RadioGroup group = (RadioGroup) off.getParent();
        checkEquals(4, group.getChildCount(), "dim choices");
        checkEquals(301, group.getCheckedRadioButtonId(), "chosen at first: not at all");
        check(text("settings_dim") != null, "settings_dim is a string resource");
        for (Object[] row : new Object[][] { choices[2], choices[1], choices[3], choices[0] }) {
            int percent = (Integer) row[2];
            scenario = "dim " + percent + "%";
            RadioButton button = settings.findViewById((Integer) row[0]);
            check(text((String) row[1]) != null, row[1] + " is a string resource");
            checkEquals(text((String) row[1]), button.getText().toString(), "label");
            button.performClick();
            World.settle();
            checkEquals(percent, home.prefs().getInt("dim", -1), "stored");
            checkEquals(row[0], group.getCheckedRadioButtonId(), "chosen");
            home.shows("image1.jpg");
            Screen.Frame frame = home.screen.last();
            List<Integer> expected = percent == 0 ? List.of() : List.of((percent * 255 / 100) << 24);
            checkEquals(expected, frame.overlays, "drawn over the photo at once");
            // A change of photo keeps it, also while fading.
            home.doubleTap();
            World.advance(400);
            checkEquals(expected, home.screen.last().overlays, "over both photos while they fade");
            home.faded();
            checkEquals(expected, home.screen.last().overlays, "over the next photo");
            home.doubleTap();
            home.faded();
        }

        scenario = "dim: a stored value that is none of the choices";
        home.destroy();
        home = new Home(photos(2));
        home.prefs().edit().putInt("dim", 50).apply();
        home.start(1080, 1920);
        checkEquals(List.of(), home.screen.last().overlays, "nothing drawn over the photo");
        RadioGroup fresh = (RadioGroup) openSettings(home).findViewById(301).getParent();
        checkEquals(301, fresh.getCheckedRadioButtonId(), "shown as not at all");
        atRest(2);
        home.destroy();
    }

    // ------------------------------------------------------------------
    // Edge to edge: the settings screen keeps its controls clear of the
    // status and navigation bars and of a display cutout.

    static void insets() {
        for (int level : new int[] { 35, 29 }) {
            Build.VERSION.SDK_INT = level;
            scenario = "insets on API " + level;
            Home home = new Home(photos(1));
            home.start(1080, 1920);
            GlimsetSettings settings = openSettings(home);
            View root = settings.findViewById(1);
            while (root != null && root.getParent() != null) {
                root = root.getParent();
            }
            check(root instanceof ScrollView, "the screen scrolls");
            if (!(root instanceof ScrollView)) {
                return;
            }
            ScrollView scroll = (ScrollView) root;
            View column = scroll.getChildAt(0);
            int columnPadding = column.getPaddingTop();
            check(!scroll.getClipToPadding(), "the list scrolls on under the bars");
            int[][] cases = {
                // status bar, navigation bar, cutout (left, top, right, bottom); padding expected
                { 0, 84, 0, 0, 0, 0, 0, 126, 0, 84, 0, 0, 0, 84, 0, 126 },
                { 0, 63, 0, 0, 0, 0, 126, 0, 84, 0, 0, 0, 84, 63, 126, 0 },
                { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
            };
            for (int[] c : cases) {
                WindowInsets insets = WindowInsets.forTest(Arrays.copyOfRange(c, 0, 4), Arrays.copyOfRange(c, 4, 8),
                        Arrays.copyOfRange(c, 8, 12));
                scroll.dispatchApplyWindowInsets(insets);
                int[] padding = { scroll.getPaddingLeft(), scroll.getPaddingTop(), scroll.getPaddingRight(),
                    scroll.getPaddingBottom() };
                checkEquals(Arrays.toString(Arrays.copyOfRange(c, 12, 16)), Arrays.toString(padding),
                        "padding for the bars " + Arrays.toString(Arrays.copyOfRange(c, 0, 12)));
                checkEquals(columnPadding, column.getPaddingTop(), "the column's own padding stays");
            }
            home.destroy();
        }
    }

    // ------------------------------------------------------------------

    public static void main(String[] args) throws IOException {
        readStrings(Paths.get(args[0]));
        framedPhotos = Paths.get(args[2]);
        // Every class of the wallpaper is loaded and verified, also one that no run reaches.
        try (JarFile jar = new JarFile(args[1])) {
            for (JarEntry entry : Collections.list(jar.entries())) {
                String name = entry.getName();
                if (name.endsWith(".class")) {
                    scenario = "verification";
                    try {
                        Class.forName(name.substring(0, name.length() - 6).replace('/', '.'));
                    } catch (Throwable t) {
                        check(false, name + ": " + t);
                    }
                }
            }
        }
        Looper.prepareMainLooper();
        // Engines ask for the phone's API level; the runs below are on the
        // level the template targets unless they say otherwise.
        final int targetLevel = 35;
        Object[][] runs = {
            { "lifecycle", (Runnable) WallpaperRun::lifecycle },
            { "off the main thread", (Runnable) WallpaperRun::offTheMainThread },
            { "teardown during a decode", (Runnable) WallpaperRun::teardownDuringDecode },
            { "broken photos", (Runnable) WallpaperRun::brokenPhotos },
            { "settings", (Runnable) WallpaperRun::settings },
            { "built with settings", (Runnable) WallpaperRun::builtWithSettings },
            { "framing", (Runnable) WallpaperRun::framing },
            { "a fitted photo fades in", (Runnable) WallpaperRun::fittedPhotoFadesIn },
            { "a fitted photo turned", (Runnable) WallpaperRun::fittedPhotoTurned },
            { "own time", (Runnable) WallpaperRun::ownTime },
            { "numbers", (Runnable) WallpaperRun::numbers },
            { "memory", (Runnable) WallpaperRun::memory },
            { "preview beside the home screen", (Runnable) WallpaperRun::previewBesideHome },
            { "colours", (Runnable) WallpaperRun::colours },
            { "no colours before API 27", (Runnable) WallpaperRun::noColoursBeforeApi27 },
            { "receivers", (Runnable) WallpaperRun::receivers },
            { "tap commands", (Runnable) WallpaperRun::tapCommands },
            { "shuffled around broken photos", (Runnable) WallpaperRun::shuffleAroundBrokenPhotos },
            { "dim", (Runnable) WallpaperRun::dim },
            { "insets", (Runnable) WallpaperRun::insets },
        };
        for (Object[] run : runs) {
            scenario = (String) run[0];
            Build.VERSION.SDK_INT = targetLevel;
            try {
                ((Runnable) run[1]).run();
            } catch (Throwable t) {
                failures++;
                System.out.println("FAIL [" + scenario + "] " + t);
                t.printStackTrace(System.out);
            }
            World.release();
        }
        System.out.println(checks + " checks, " + failures + " failed");
        System.exit(failures == 0 ? 0 : 1);
    }
}
