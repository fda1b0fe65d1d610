package android.content;

import android.content.res.AssetManager;
import android.content.res.Resources;

public abstract class Context {
    /** Flags of registerReceiver (API 33). */
    public static final int RECEIVER_EXPORTED = 0x2;
    public static final int RECEIVER_NOT_EXPORTED = 0x4;

    public abstract AssetManager getAssets();

    public abstract Resources getResources();

    public abstract SharedPreferences getSharedPreferences(String name, int mode);

    public abstract Intent registerReceiver(BroadcastReceiver receiver, IntentFilter filter);

    /** API 26. */
    public abstract Intent registerReceiver(BroadcastReceiver receiver, IntentFilter filter, int flags);

    public abstract void unregisterReceiver(BroadcastReceiver receiver);

    public final String getString(int resId) {
        return getResources().getString(resId);
    }
}
