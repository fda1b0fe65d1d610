package lumra.quillora.tests.wallpaper;

import android.graphics.Bitmap;
import java.io.ByteArrayInputStream;
import java.io.FileNotFoundException;
import java.io.InputStream;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.IdentityHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * What the platform stand-ins share with the test: the clock, the loopers'
 * queues, the assets and string resources, and an account of every decode
 * and every bitmap.
 */
public final class World {
    private World() {
    }

    /** An asset being read: the decoder's stand-in knows which photo it decodes. */
    static final class AssetStream extends ByteArrayInputStream {
        final String name;
        boolean closed;

        AssetStream(String name, byte[] bytes) {
            super(bytes);
            this.name = name;
            synchronized (World.class) {
                openStreams++;
            }
        }

        @Override
        public void close() {
            synchronized (World.class) {
                if (!closed) {
                    closed = true;
                    openStreams--;
                }
            }
        }
    }

    /** One full decode: the photo, its size, and the bitmap made (null when it failed). */
    static final class Decode {
        final String name;
        final Thread thread;
        int photoWidth;
        int photoHeight;
        Bitmap bitmap;

        Decode(String name, Thread thread) {
            this.name = name;
            this.thread = thread;
        }
    }

    private static volatile long now = 1_000_000;
    private static Thread mainThread;
    private static Queue mainQueue;
    private static final List<Queue> queues = new ArrayList<>();

    static final Map<String, byte[]> assets = new HashMap<>();
    static final Map<Integer, String> strings = new HashMap<>();

    private static final List<String> faults = new ArrayList<>();
    private static final List<Decode> decodes = new ArrayList<>();
    private static final Map<Bitmap, Decode> bitmapSources = new IdentityHashMap<>();
    private static final Map<String, Integer> opens = new HashMap<>();
    private static final Set<Thread> held = new HashSet<>();
    private static boolean holding;
    private static int running;
    private static int maxRunning;
    private static int openStreams;
    private static int alive;
    private static int maxAlive;
    /** The scaled copies of bitmaps alive (createScaledBitmap), and how many were at most. */
    private static final Set<Bitmap> copies = java.util.Collections.newSetFromMap(new IdentityHashMap<>());
    private static int maxCopies;

    /** One notice of new colours: when, and the primary colour reported (null for none). */
    static final class ColorsReport {
        final Object engine;
        final long time;
        final Integer primary;

        ColorsReport(Object engine, long time, Integer primary) {
            this.engine = engine;
            this.time = time;
            this.primary = primary;
        }

        @Override
        public String toString() {
            return (primary == null ? "none" : String.format("#%08x", primary)) + "@" + time;
        }
    }

    private static final List<ColorsReport> colorsReports = new ArrayList<>();
    private static final List<Thread> colorsThreads = new ArrayList<>();

    // --- for the stand-ins ---

    public static long now() {
        return now;
    }

    public static synchronized void queueMade(Queue queue) {
        queues.add(queue);
    }

    public static synchronized void mainLooperPrepared(Queue queue) {
        mainThread = Thread.currentThread();
        mainQueue = queue;
    }

    public static InputStream openAsset(String name) throws FileNotFoundException {
        byte[] bytes;
        synchronized (World.class) {
            bytes = assets.get(name);
            opens.merge(name, 1, Integer::sum);
        }
        if (bytes == null) {
            throw new FileNotFoundException(name);
        }
        return new AssetStream(name, bytes);
    }

    public static synchronized String string(int id) {
        return strings.get(id);
    }

    public static void decodeBegins(InputStream in, boolean boundsOnly) {
        Thread me = Thread.currentThread();
        String name = in instanceof AssetStream ? ((AssetStream) in).name : String.valueOf(in);
        synchronized (World.class) {
            if (me == mainThread) {
                fault("decode of " + name + " on the main thread");
            }
            running++;
            maxRunning = Math.max(maxRunning, running);
            if (!boundsOnly) {
                decodes.add(new Decode(name, me));
                // Never held on the main thread: the test itself runs there.
                if (holding && me != mainThread) {
                    held.add(me);
                    World.class.notifyAll();
                    while (holding) {
                        try {
                            World.class.wait();
                        } catch (InterruptedException e) {
                            break;
                        }
                    }
                    held.remove(me);
                }
            }
        }
    }

    public static synchronized void decoded(InputStream in, Bitmap bitmap, int photoWidth, int photoHeight) {
        for (int i = decodes.size() - 1; i >= 0; --i) {
            Decode d = decodes.get(i);
            if (d.thread == Thread.currentThread() && d.bitmap == null) {
                d.bitmap = bitmap;
                d.photoWidth = photoWidth;
                d.photoHeight = photoHeight;
                bitmapSources.put(bitmap, d);
                return;
            }
        }
    }

    public static synchronized void decodeEnds() {
        running--;
    }

    public static synchronized void bitmapCreated(Bitmap bitmap) {
        alive++;
        if (alive > maxAlive) {
            maxAlive = alive;
        }
    }

    /**
     * A scaled copy of source: made off the main thread, and at most half
     * its source each way, so that a chain of them never holds a second
     * photo-sized bitmap.
     */
    public static synchronized void copyCreated(Bitmap copy, Bitmap source) {
        if (Thread.currentThread() == mainThread) {
            fault("a bitmap scaled on the main thread");
        }
        if (copy.getWidth() > Math.max(1, source.getWidth() / 2)
                || copy.getHeight() > Math.max(1, source.getHeight() / 2)) {
            fault("a copy of " + copy.getWidth() + "x" + copy.getHeight() + " of a bitmap of " + source.getWidth()
                    + "x" + source.getHeight() + ": more than half of it");
        }
        copies.add(copy);
        maxCopies = Math.max(maxCopies, copies.size());
    }

    public static synchronized void bitmapRecycled(Bitmap bitmap) {
        if (!copies.remove(bitmap)) {
            alive--;
        }
    }

    /** Whether bitmap is a scaled copy that lives. */
    public static synchronized boolean isCopy(Bitmap bitmap) {
        return copies.contains(bitmap);
    }

    public static synchronized void colorsReported(Object engine, android.app.WallpaperColors colors) {
        colorsReports.add(new ColorsReport(engine, now,
                colors == null ? null : colors.getPrimaryColor().toArgb()));
    }

    public static synchronized void colorsExtracted(Bitmap bitmap) {
        colorsThreads.add(Thread.currentThread());
    }

    public static synchronized void fault(String text) {
        faults.add(text);
    }

    public static synchronized boolean isHeld(Thread thread) {
        return held.contains(thread);
    }

    // --- for the test ---

    static synchronized void reset() {
        faults.clear();
        decodes.clear();
        colorsReports.clear();
        colorsThreads.clear();
        opens.clear();
        bitmapSources.clear();
        assets.clear();
        holding = false;
        World.class.notifyAll();
        running = 0;
        maxRunning = 0;
        openStreams = 0;
        alive = 0;
        maxAlive = 0;
        copies.clear();
        maxCopies = 0;
        if (mainQueue != null) {
            mainQueue.remove(null, null);
        }
    }

    /** Every notice of new colours so far, in order. */
    static synchronized List<ColorsReport> colorsReports() {
        return new ArrayList<>(colorsReports);
    }

    /** The threads on which colours were taken from a bitmap, one per time. */
    static synchronized List<Thread> colorsThreads() {
        return new ArrayList<>(colorsThreads);
    }

    static Thread mainThread() {
        return mainThread;
    }

    static synchronized List<String> faults() {
        return new ArrayList<>(faults);
    }

    /** The full decodes so far, by photo name. */
    static synchronized List<String> decodedNames() {
        List<String> names = new ArrayList<>();
        for (Decode d : decodes) {
            names.add(d.name);
        }
        return names;
    }

    /** How often the asset name was opened, found or not. */
    static synchronized int opens(String name) {
        return opens.getOrDefault(name, 0);
    }

    static synchronized Decode sourceOf(Bitmap bitmap) {
        return bitmapSources.get(bitmap);
    }

    static synchronized int alive() {
        return alive;
    }

    static synchronized int maxAlive() {
        return maxAlive;
    }

    static synchronized int copiesAlive() {
        return copies.size();
    }

    static synchronized int maxCopies() {
        return maxCopies;
    }

    static synchronized int maxRunning() {
        return maxRunning;
    }

    static synchronized int running() {
        return running;
    }

    static synchronized int openStreams() {
        return openStreams;
    }

    static synchronized int pendingOnMain() {
        return mainQueue.pending();
    }

    /** From now on a full decode waits, on its own thread, until release(). */
    static synchronized void hold() {
        holding = true;
    }

    static synchronized void release() {
        holding = false;
        // No thread counts as held from here on, even before it wakes.
        held.clear();
        World.class.notifyAll();
    }

    /** Waits until some decoder thread is held in a decode. */
    static synchronized boolean awaitHeld(long timeoutMs) {
        long end = System.currentTimeMillis() + timeoutMs;
        while (held.isEmpty()) {
            long left = end - System.currentTimeMillis();
            if (left <= 0) {
                return false;
            }
            try {
                World.class.wait(left);
            } catch (InterruptedException e) {
                return false;
            }
        }
        return true;
    }

    private static void settleBackground() {
        List<Queue> others;
        synchronized (World.class) {
            others = new ArrayList<>(queues);
        }
        for (Queue q : others) {
            if (q != mainQueue && !q.awaitIdle(10_000)) {
                throw new AssertionError("the thread " + q.thread().getName() + " does not come to rest");
            }
        }
    }

    /**
     * Lets time pass up to time until: every message of the main looper that
     * falls due runs on this (the main) thread at its time, and each time the
     * other threads first finish what they were given.
     */
    static void runUntil(long until) {
        long[] when = new long[1];
        int atOnce = 0;
        while (true) {
            settleBackground();
            Runnable r = mainQueue.takeDue(until, when);
            if (r == null) {
                break;
            }
            if (when[0] > now) {
                now = when[0];
                atOnce = 0;
            }
            // The main thread must come to rest: a loop of work that never waits hangs the phone.
            if (++atOnce > 10_000) {
                throw new AssertionError("the main thread never rests: 10,000 messages at one instant");
            }
            r.run();
        }
        if (until > now) {
            now = until;
        }
    }

    static void advance(long ms) {
        runUntil(now + ms);
    }

    static void settle() {
        runUntil(now);
    }
}
