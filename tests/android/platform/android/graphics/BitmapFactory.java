package android.graphics;

import java.io.IOException;
import java.io.InputStream;

/**
 * Decodes the test's photos: a stream that starts with "PHOTO width height"
 * is a photo of that size (of one colour, grey unless "rrggbb" follows),
 * anything else is not an image. As on the
 * platform, a bounds-only decode returns null and fills outWidth and
 * outHeight, the sample size is rounded down to a power of two, and a
 * failed decode returns null with outWidth and outHeight -1.
 */
public class BitmapFactory {
    public static class Options {
        public boolean inJustDecodeBounds;
        public int inSampleSize;
        public int outWidth;
        public int outHeight;

        public Options() {
        }
    }

    public static Bitmap decodeStream(InputStream is, Rect outPadding, Options opts) {
        boolean bounds = opts != null && opts.inJustDecodeBounds;
        lumra.quillora.tests.wallpaper.World.decodeBegins(is, bounds);
        try {
            int[] size = readSize(is);
            if (size == null) {
                if (opts != null) {
                    opts.outWidth = -1;
                    opts.outHeight = -1;
                }
                return null;
            }
            int sample = 1;
            if (opts != null) {
                while (sample * 2 <= opts.inSampleSize) {
                    sample *= 2;
                }
            }
            int width = bounds ? size[0] : (size[0] + sample - 1) / sample;
            int height = bounds ? size[1] : (size[1] + sample - 1) / sample;
            if (opts != null) {
                opts.outWidth = width;
                opts.outHeight = height;
            }
            if (bounds) {
                return null;
            }
            Bitmap bitmap = new Bitmap(width, height, size[2]);
            lumra.quillora.tests.wallpaper.World.decoded(is, bitmap, size[0], size[1]);
            return bitmap;
        } finally {
            lumra.quillora.tests.wallpaper.World.decodeEnds();
        }
    }

    private static int[] readSize(InputStream is) {
        try {
            byte[] head = new byte[64];
            int n = 0;
            for (int r; n < head.length && (r = is.read(head, n, head.length - n)) > 0;) {
                n += r;
            }
            String[] words = new String(head, 0, n, "US-ASCII").trim().split("\\s+");
            if (words.length < 3 || !words[0].equals("PHOTO")) {
                return null;
            }
            int color = words.length > 3 ? 0xff000000 | Integer.parseInt(words[3], 16) : 0xff808080;
            return new int[] { Integer.parseInt(words[1]), Integer.parseInt(words[2]), color };
        } catch (IOException | NumberFormatException e) {
            return null;
        }
    }
}
