package lumra.quillora.tests.wallpaper;

import android.content.SharedPreferences;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.Map;
import java.util.Objects;
import java.util.WeakHashMap;

/**
 * One preferences file in memory. As on the platform, listeners are held
 * weakly, an edit takes effect on apply(), and only keys whose value changed
 * are reported, on the calling (main) thread.
 */
final class Preferences implements SharedPreferences {
    private final Map<String, Object> values = new HashMap<>();
    private final WeakHashMap<OnSharedPreferenceChangeListener, Object> listeners = new WeakHashMap<>();

    @Override
    public int getInt(String key, int defValue) {
        Object v = values.get(key);
        return v instanceof Integer ? (Integer) v : defValue;
    }

    @Override
    public boolean getBoolean(String key, boolean defValue) {
        Object v = values.get(key);
        return v instanceof Boolean ? (Boolean) v : defValue;
    }

    @Override
    public boolean contains(String key) {
        return values.containsKey(key);
    }

    Object get(String key) {
        return values.get(key);
    }

    @Override
    public Editor edit() {
        return new Editor() {
            private final Map<String, Object> changes = new HashMap<>();

            @Override
            public Editor putInt(String key, int value) {
                changes.put(key, value);
                return this;
            }

            @Override
            public Editor putBoolean(String key, boolean value) {
                changes.put(key, value);
                return this;
            }

            @Override
            public void apply() {
                ArrayList<String> changed = new ArrayList<>();
                for (Map.Entry<String, Object> e : changes.entrySet()) {
                    if (!Objects.equals(values.put(e.getKey(), e.getValue()), e.getValue())) {
                        changed.add(e.getKey());
                    }
                }
                for (String key : changed) {
                    for (OnSharedPreferenceChangeListener l : new ArrayList<>(listeners.keySet())) {
                        l.onSharedPreferenceChanged(Preferences.this, key);
                    }
                }
            }
        };
    }

    @Override
    public void registerOnSharedPreferenceChangeListener(OnSharedPreferenceChangeListener listener) {
        listeners.put(listener, this);
    }

    @Override
    public void unregisterOnSharedPreferenceChangeListener(OnSharedPreferenceChangeListener listener) {
        listeners.remove(listener);
    }

    int listenerCount() {
        return listeners.size();
    }
}
