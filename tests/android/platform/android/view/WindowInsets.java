package android.view;

import android.graphics.Insets;
import android.os.Build;
import java.util.HashMap;
import java.util.Map;

/**
 * The window's insets, by type as API 30 has them. The system window insets
 * of API 20 are the status and navigation bars (and the cutout where the
 * window reaches into it). The test makes them with forTest().
 */
public final class WindowInsets {
    public static final class Type {
        static final int STATUS_BARS = 1;
        static final int NAVIGATION_BARS = 1 << 1;
        static final int CAPTION_BAR = 1 << 2;
        static final int IME = 1 << 3;
        static final int DISPLAY_CUTOUT = 1 << 7;

        private Type() {
        }

        public static int statusBars() {
            Build.VERSION.require(30, "android.view.WindowInsets$Type", true);
            return STATUS_BARS;
        }

        public static int navigationBars() {
            Build.VERSION.require(30, "android.view.WindowInsets$Type", true);
            return NAVIGATION_BARS;
        }

        public static int captionBar() {
            Build.VERSION.require(30, "android.view.WindowInsets$Type", true);
            return CAPTION_BAR;
        }

        public static int systemBars() {
            Build.VERSION.require(30, "android.view.WindowInsets$Type", true);
            return STATUS_BARS | NAVIGATION_BARS | CAPTION_BAR;
        }

        public static int displayCutout() {
            Build.VERSION.require(30, "android.view.WindowInsets$Type", true);
            return DISPLAY_CUTOUT;
        }
    }

    private final Map<Integer, int[]> mByType = new HashMap<>();
    private final boolean mConsumed;

    private WindowInsets(boolean consumed) {
        mConsumed = consumed;
    }

    /** Insets of the status bar (top), the navigation bar and the cutout, each left, top, right, bottom. */
    public static WindowInsets forTest(int[] statusBar, int[] navigationBar, int[] cutout) {
        WindowInsets insets = new WindowInsets(false);
        insets.mByType.put(Type.STATUS_BARS, statusBar);
        insets.mByType.put(Type.NAVIGATION_BARS, navigationBar);
        insets.mByType.put(Type.DISPLAY_CUTOUT, cutout);
        return insets;
    }

    private int[] union(int typeMask) {
        int[] result = new int[4];
        for (Map.Entry<Integer, int[]> e : mByType.entrySet()) {
            if ((e.getKey() & typeMask) != 0) {
                for (int i = 0; i < 4; ++i) {
                    result[i] = Math.max(result[i], e.getValue()[i]);
                }
            }
        }
        return result;
    }

    public Insets getInsets(int typeMask) {
        Build.VERSION.require(30, "android.view.WindowInsets.getInsets(I)", false);
        int[] r = union(typeMask);
        return Insets.of(r[0], r[1], r[2], r[3]);
    }

    private int[] systemWindow() {
        return union(Type.STATUS_BARS | Type.NAVIGATION_BARS | Type.CAPTION_BAR | Type.IME | Type.DISPLAY_CUTOUT);
    }

    public int getSystemWindowInsetLeft() {
        return systemWindow()[0];
    }

    public int getSystemWindowInsetTop() {
        return systemWindow()[1];
    }

    public int getSystemWindowInsetRight() {
        return systemWindow()[2];
    }

    public int getSystemWindowInsetBottom() {
        return systemWindow()[3];
    }

    public boolean isConsumed() {
        return mConsumed;
    }
}
