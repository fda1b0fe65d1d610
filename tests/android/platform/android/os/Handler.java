package android.os;

public class Handler {
    final Looper mLooper;

    public Handler(Looper looper) {
        if (looper == null) {
            throw new NullPointerException("looper");
        }
        mLooper = looper;
    }

    public final boolean post(Runnable r) {
        return mLooper.mQueue.enqueue(this, r, SystemClock.uptimeMillis());
    }

    public final boolean postDelayed(Runnable r, long delayMillis) {
        return mLooper.mQueue.enqueue(this, r, SystemClock.uptimeMillis() + Math.max(0, delayMillis));
    }

    public final void removeCallbacks(Runnable r) {
        mLooper.mQueue.remove(this, r);
    }
}
