package lumra.quillora.tests.wallpaper;

import android.content.BroadcastReceiver;
import android.content.Context;
import android.content.Intent;
import android.content.IntentFilter;
import android.content.SharedPreferences;
import android.content.res.AssetManager;
import android.content.res.Resources;
import android.os.Build;
import java.lang.reflect.Constructor;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.Map;

/**
 * The application's base context: assets, resources, preferences files and
 * registered receivers. Receivers follow the platform for an app that
 * targets API level 35: from API 33 on registerReceiver takes
 * RECEIVER_EXPORTED or RECEIVER_NOT_EXPORTED (not both), from API 34 on one
 * of them is required unless the receiver only hears system broadcasts, and
 * a receiver that is not exported hears only the system and its own app.
 */
final class Phone extends Context {
    /** The system's own broadcasts that a receiver here may hear. */
    private static final String[] SYSTEM_ACTIONS = { Intent.ACTION_SCREEN_ON, Intent.ACTION_SCREEN_OFF };

    /** How a receiver was registered: the flags given, or -1 without any. */
    static final class Registration {
        final IntentFilter filter;
        final int flags;

        Registration(IntentFilter filter, int flags) {
            this.filter = filter;
            this.flags = flags;
        }

        boolean exported() {
            return flags < 0 || (flags & RECEIVER_NOT_EXPORTED) == 0;
        }
    }

    private final AssetManager assets = new AssetManager();
    private final Resources resources;
    private final Map<String, Preferences> files = new HashMap<>();
    private final Map<BroadcastReceiver, Registration> receivers = new LinkedHashMap<>();

    Phone() {
        try {
            Constructor<Resources> hidden = Resources.class.getDeclaredConstructor();
            hidden.setAccessible(true);
            resources = hidden.newInstance();
        } catch (ReflectiveOperationException e) {
            throw new AssertionError(e);
        }
    }

    @Override
    public AssetManager getAssets() {
        return assets;
    }

    @Override
    public Resources getResources() {
        return resources;
    }

    @Override
    public SharedPreferences getSharedPreferences(String name, int mode) {
        return preferences(name);
    }

    Preferences preferences(String name) {
        return files.computeIfAbsent(name, n -> new Preferences());
    }

    private static boolean systemOnly(IntentFilter filter) {
        for (int i = 0; i < filter.countActions(); ++i) {
            if (!java.util.Arrays.asList(SYSTEM_ACTIONS).contains(filter.getAction(i))) {
                return false;
            }
        }
        return true;
    }

    @Override
    public Intent registerReceiver(BroadcastReceiver receiver, IntentFilter filter) {
        if (Build.VERSION.SDK_INT >= 34 && !systemOnly(filter)) {
            throw new SecurityException("One of RECEIVER_EXPORTED or RECEIVER_NOT_EXPORTED should be specified when a"
                    + " receiver isn't being registered exclusively for system broadcasts");
        }
        receivers.put(receiver, new Registration(filter, -1));
        return null;
    }

    @Override
    public Intent registerReceiver(BroadcastReceiver receiver, IntentFilter filter, int flags) {
        Build.VERSION.require(26, "android.content.Context.registerReceiver(BroadcastReceiver, IntentFilter, int)",
                false);
        boolean exported = (flags & RECEIVER_EXPORTED) != 0;
        boolean notExported = (flags & RECEIVER_NOT_EXPORTED) != 0;
        if (exported && notExported) {
            throw new IllegalArgumentException(
                    "Receiver can't specify both RECEIVER_EXPORTED and RECEIVER_NOT_EXPORTED flag");
        }
        if (Build.VERSION.SDK_INT >= 34 && !exported && !notExported && !systemOnly(filter)) {
            throw new SecurityException("One of RECEIVER_EXPORTED or RECEIVER_NOT_EXPORTED should be specified when a"
                    + " receiver isn't being registered exclusively for system broadcasts");
        }
        receivers.put(receiver, new Registration(filter, flags));
        return null;
    }

    /** How the receivers now registered were registered, in order. */
    java.util.List<Registration> registrations() {
        return new ArrayList<>(receivers.values());
    }

    @Override
    public void unregisterReceiver(BroadcastReceiver receiver) {
        if (receivers.remove(receiver) == null) {
            throw new IllegalArgumentException("Receiver not registered: " + receiver);
        }
    }

    int receiverCount() {
        return receivers.size();
    }

    /** A system broadcast, delivered on the main thread to every receiver registered for it. */
    void broadcast(String action) {
        broadcast(action, true);
    }

    /** A broadcast from the system or from another app, delivered as the platform does. */
    void broadcast(String action, boolean fromSystem) {
        Intent intent = new Intent(action);
        for (Map.Entry<BroadcastReceiver, Registration> e : new ArrayList<>(receivers.entrySet())) {
            if (e.getValue().filter.hasAction(action) && (fromSystem || e.getValue().exported())) {
                e.getKey().onReceive(this, intent);
            }
        }
    }
}
