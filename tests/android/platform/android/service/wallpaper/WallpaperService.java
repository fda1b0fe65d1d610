package android.service.wallpaper;

import android.app.Service;
import android.app.WallpaperColors;
import android.os.Build;
import android.os.Bundle;
import android.os.Handler;
import android.os.Looper;
import android.os.SystemClock;
import android.view.MotionEvent;
import android.view.SurfaceHolder;

public abstract class WallpaperService extends Service {
    public abstract Engine onCreateEngine();

    public class Engine {
        // The platform defers a second notice of new colours within a second.
        private static final long NOTIFY_COLORS_RATE_LIMIT_MS = 1000;

        SurfaceHolder mSurfaceHolder;
        boolean mTouchEventsEnabled;
        private boolean mDestroyed;
        private long mLastColorInvalidation;
        private Handler mHandler;
        private boolean mNotifyPending;
        private final Runnable mNotifyColorsChanged = () -> {
            mNotifyPending = false;
            notifyColorsChanged();
        };

        public Engine() {
        }

        // Hidden on the platform: the system gives the engine its surface
        // before onCreate.
        void attach(SurfaceHolder holder) {
            mSurfaceHolder = holder;
            mHandler = new Handler(Looper.getMainLooper());
        }

        // Hidden on the platform: after onDestroy the engine is gone; a
        // deferred notice of new colours goes with it.
        void detach() {
            mDestroyed = true;
            if (mHandler != null) {
                mHandler.removeCallbacks(mNotifyColorsChanged);
            }
            mNotifyPending = false;
        }

        public SurfaceHolder getSurfaceHolder() {
            return mSurfaceHolder;
        }

        public void setTouchEventsEnabled(boolean enabled) {
            mTouchEventsEnabled = enabled;
        }

        /**
         * API 27: the system asks the engine for its colours at once
         * (onComputeColors, on this thread) and passes them on; a second
         * notice within a second of the one before is deferred until the
         * second is over, and notices meanwhile join it.
         */
        public void notifyColorsChanged() {
            Build.VERSION.require(27, "android.service.wallpaper.WallpaperService$Engine.notifyColorsChanged()", false);
            if (Looper.myLooper() != Looper.getMainLooper()) {
                lumra.quillora.tests.wallpaper.World.fault("notifyColorsChanged() off the main thread");
            }
            if (mDestroyed) {
                return;
            }
            long now = SystemClock.uptimeMillis();
            if (mLastColorInvalidation != 0 && now - mLastColorInvalidation < NOTIFY_COLORS_RATE_LIMIT_MS) {
                if (!mNotifyPending) {
                    mNotifyPending = true;
                    mHandler.postDelayed(mNotifyColorsChanged, NOTIFY_COLORS_RATE_LIMIT_MS);
                }
                return;
            }
            mLastColorInvalidation = now;
            mHandler.removeCallbacks(mNotifyColorsChanged);
            mNotifyPending = false;
            WallpaperColors colors = onComputeColors();
            lumra.quillora.tests.wallpaper.World.colorsReported(this, colors);
        }

        /** API 27. */
        public WallpaperColors onComputeColors() {
            return null;
        }

        public Bundle onCommand(String action, int x, int y, int z, Bundle extras, boolean resultRequested) {
            return null;
        }

        public void onCreate(SurfaceHolder surfaceHolder) {
        }

        public void onDestroy() {
        }

        public void onVisibilityChanged(boolean visible) {
        }

        public void onTouchEvent(MotionEvent event) {
        }

        public void onOffsetsChanged(float xOffset, float yOffset, float xOffsetStep, float yOffsetStep,
                int xPixelOffset, int yPixelOffset) {
        }

        public void onSurfaceChanged(SurfaceHolder holder, int format, int width, int height) {
        }

        public void onSurfaceRedrawNeeded(SurfaceHolder holder) {
        }

        public void onSurfaceCreated(SurfaceHolder holder) {
        }

        public void onSurfaceDestroyed(SurfaceHolder holder) {
        }
    }
}
