package android.view;

import android.content.Context;

/** The platform's gesture constants (AOSP's values); the double-tap slop of a 3x screen. */
public class ViewConfiguration {
    private static final int DOUBLE_TAP_TIMEOUT = 300;
    private static final int TAP_TIMEOUT = 100;
    private static final int DOUBLE_TAP_SLOP = 100; // dp
    private static final float DENSITY = 3f;

    private ViewConfiguration() {
    }

    public static ViewConfiguration get(Context context) {
        return new ViewConfiguration();
    }

    public static int getDoubleTapTimeout() {
        return DOUBLE_TAP_TIMEOUT;
    }

    public static int getTapTimeout() {
        return TAP_TIMEOUT;
    }

    public int getScaledDoubleTapSlop() {
        return (int) (DOUBLE_TAP_SLOP * DENSITY + 0.5f);
    }
}
