package android.os;

import lumra.quillora.tests.wallpaper.Queue;

/**
 * The main looper's messages are run by the test on its own thread, in time
 * order on the test's clock; any other looper runs its messages on its own
 * thread as they come.
 */
public final class Looper {
    private static final ThreadLocal<Looper> sThreadLocal = new ThreadLocal<>();
    private static Looper sMainLooper;

    final Queue mQueue;

    private Looper() {
        mQueue = new Queue(Thread.currentThread());
    }

    public static void prepare() {
        if (sThreadLocal.get() != null) {
            throw new RuntimeException("Only one Looper may be created per thread");
        }
        sThreadLocal.set(new Looper());
    }

    public static void prepareMainLooper() {
        prepare();
        sMainLooper = myLooper();
        lumra.quillora.tests.wallpaper.World.mainLooperPrepared(sMainLooper.mQueue);
    }

    public static Looper getMainLooper() {
        return sMainLooper;
    }

    public static Looper myLooper() {
        return sThreadLocal.get();
    }

    public static void loop() {
        Looper me = myLooper();
        if (me == null) {
            throw new RuntimeException("No Looper; Looper.prepare() wasn't called on this thread.");
        }
        me.mQueue.loop();
    }

    public void quit() {
        mQueue.quit();
    }
}
