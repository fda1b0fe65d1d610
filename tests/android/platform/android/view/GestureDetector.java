package android.view;

import android.content.Context;

/**
 * Double taps as the platform sees them: a second press that follows the
 * first release within 40 to 300 ms, after a first tap that was short.
 */
public class GestureDetector {
    public interface OnGestureListener {
    }

    public interface OnDoubleTapListener {
        boolean onDoubleTap(MotionEvent e);
    }

    public static class SimpleOnGestureListener implements OnGestureListener, OnDoubleTapListener {
        public SimpleOnGestureListener() {
        }

        @Override
        public boolean onDoubleTap(MotionEvent e) {
            return false;
        }
    }

    private static final int DOUBLE_TAP_TIMEOUT = 300;
    private static final int DOUBLE_TAP_MIN_TIME = 40;

    private final OnDoubleTapListener mDoubleTapListener;
    private MotionEvent mCurrentDownEvent;
    private MotionEvent mPreviousUpEvent;
    private boolean mIsDoubleTapping;

    public GestureDetector(Context context, OnGestureListener listener) {
        if (listener == null) {
            throw new NullPointerException("OnGestureListener must not be null");
        }
        mDoubleTapListener = listener instanceof OnDoubleTapListener ? (OnDoubleTapListener) listener : null;
    }

    public boolean onTouchEvent(MotionEvent ev) {
        boolean handled = false;
        if (ev.getAction() == MotionEvent.ACTION_DOWN) {
            if (mDoubleTapListener != null && mCurrentDownEvent != null && mPreviousUpEvent != null
                    && !mIsDoubleTapping
                    && mPreviousUpEvent.getEventTime() - mCurrentDownEvent.getEventTime() <= DOUBLE_TAP_TIMEOUT) {
                long gap = ev.getEventTime() - mPreviousUpEvent.getEventTime();
                if (gap >= DOUBLE_TAP_MIN_TIME && gap <= DOUBLE_TAP_TIMEOUT) {
                    mIsDoubleTapping = true;
                    handled = mDoubleTapListener.onDoubleTap(mCurrentDownEvent);
                }
            } else {
                mIsDoubleTapping = false;
            }
            mCurrentDownEvent = ev;
        } else if (ev.getAction() == MotionEvent.ACTION_UP) {
            if (mIsDoubleTapping) {
                mIsDoubleTapping = false;
                mPreviousUpEvent = null;
                mCurrentDownEvent = null;
            } else {
                mPreviousUpEvent = ev;
            }
        }
        return handled;
    }
}
