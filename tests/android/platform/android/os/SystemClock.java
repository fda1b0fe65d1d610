package android.os;

/** The test's clock: it moves only when the test says so. */
public final class SystemClock {
    private SystemClock() {
    }

    public static long uptimeMillis() {
        return lumra.quillora.tests.wallpaper.World.now();
    }
}
