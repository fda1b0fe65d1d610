package lumra.quillora.tests.wallpaper;

import android.content.BroadcastReceiver;
import android.content.Context;
import android.content.Intent;
import android.content.IntentFilter;
import android.content.SharedPreferences;
import android.content.res.AssetManager;
import android.content.res.Resources;
import java.lang.reflect.Constructor;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.Map;

/** The application's base context: assets, resources, preferences files and registered receivers. */
final class Phone extends Context {
    private final AssetManager assets = new AssetManager();
    private final Resources resources;
    private final Map<String, Preferences> files = new HashMap<>();
    private final Map<BroadcastReceiver, IntentFilter> receivers = new LinkedHashMap<>();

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

    @Override
    public Intent registerReceiver(BroadcastReceiver receiver, IntentFilter filter) {
        receivers.put(receiver, filter);
        return null;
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
        Intent intent = new Intent(action);
        for (Map.Entry<BroadcastReceiver, IntentFilter> e : new ArrayList<>(receivers.entrySet())) {
            if (e.getValue().hasAction(action)) {
                e.getKey().onReceive(this, intent);
            }
        }
    }
}
