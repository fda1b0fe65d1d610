package android.content.res;

import java.io.IOException;
import java.io.InputStream;

public final class AssetManager {
    // Hidden on the platform; the test's context makes one.
    public AssetManager() {
    }

    public final InputStream open(String fileName) throws IOException {
        return lumra.quillora.tests.wallpaper.World.openAsset(fileName);
    }
}
