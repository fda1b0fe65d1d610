package android.service.wallpaper;

import android.app.Service;
import android.view.MotionEvent;
import android.view.SurfaceHolder;

public abstract class WallpaperService extends Service {
    public abstract Engine onCreateEngine();

    public class Engine {
        SurfaceHolder mSurfaceHolder;
        boolean mTouchEventsEnabled;

        public Engine() {
        }

        // Hidden on the platform: the system gives the engine its surface
        // before onCreate.
        void attach(SurfaceHolder holder) {
            mSurfaceHolder = holder;
        }

        public SurfaceHolder getSurfaceHolder() {
            return mSurfaceHolder;
        }

        public void setTouchEventsEnabled(boolean enabled) {
            mTouchEventsEnabled = enabled;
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
