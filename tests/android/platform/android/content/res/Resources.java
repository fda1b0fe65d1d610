package android.content.res;

public class Resources {
    public static class NotFoundException extends RuntimeException {
        public NotFoundException(String name) {
            super(name);
        }
    }

    // Hidden on the platform; the test's context makes one by reflection.
    private Resources() {
    }

    public String getString(int id) throws NotFoundException {
        String text = lumra.quillora.tests.wallpaper.World.string(id);
        if (text == null) {
            throw new NotFoundException("String resource ID #0x" + Integer.toHexString(id));
        }
        return text;
    }
}
