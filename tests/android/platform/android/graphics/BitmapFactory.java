package android.graphics;

import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.image.BufferedImage;
import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import javax.imageio.ImageIO;

/**
 * Decodes the test's photos: a stream that starts with "PHOTO width height"
 * is a photo of that size (of one colour, grey unless "rrggbb" follows);
 * a PNG or JPEG is decoded into its pixels; anything else is not an image.
 * As on the platform, a bounds-only decode returns null and fills outWidth
 * and outHeight, the sample size is rounded down to a power of two, and a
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
            byte[] bytes = readAll(is);
            int[] size = readSize(bytes);
            BufferedImage pixels = size == null ? readImage(bytes) : null;
            if (pixels != null) {
                size = new int[] { pixels.getWidth(), pixels.getHeight(), 0 };
            }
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
            Bitmap bitmap = pixels == null ? new Bitmap(width, height, size[2])
                                           : new Bitmap(sampled(pixels, width, height));
            lumra.quillora.tests.wallpaper.World.decoded(is, bitmap, size[0], size[1]);
            return bitmap;
        } finally {
            lumra.quillora.tests.wallpaper.World.decodeEnds();
        }
    }

    private static byte[] readAll(InputStream is) {
        try {
            return is.readAllBytes();
        } catch (IOException e) {
            return new byte[0];
        }
    }

    private static int[] readSize(byte[] bytes) {
        try {
            String head = new String(bytes, 0, Math.min(bytes.length, 64), StandardCharsets.US_ASCII);
            String[] words = head.trim().split("\\s+");
            if (words.length < 3 || !words[0].equals("PHOTO")) {
                return null;
            }
            int color = words.length > 3 ? 0xff000000 | Integer.parseInt(words[3], 16) : 0xff808080;
            return new int[] { Integer.parseInt(words[1]), Integer.parseInt(words[2]), color };
        } catch (NumberFormatException e) {
            return null;
        }
    }

    private static BufferedImage readImage(byte[] bytes) {
        try {
            BufferedImage image = ImageIO.read(new ByteArrayInputStream(bytes));
            if (image == null) {
                return null;
            }
            BufferedImage argb = new BufferedImage(image.getWidth(), image.getHeight(), BufferedImage.TYPE_INT_ARGB);
            Graphics2D g = argb.createGraphics();
            g.drawImage(image, 0, 0, null);
            g.dispose();
            return argb;
        } catch (IOException | RuntimeException e) {
            return null;
        }
    }

    private static BufferedImage sampled(BufferedImage image, int width, int height) {
        if (width == image.getWidth() && height == image.getHeight()) {
            return image;
        }
        BufferedImage out = new BufferedImage(width, height, BufferedImage.TYPE_INT_ARGB);
        Graphics2D g = out.createGraphics();
        g.setRenderingHint(RenderingHints.KEY_INTERPOLATION, RenderingHints.VALUE_INTERPOLATION_BILINEAR);
        g.drawImage(image, 0, 0, width, height, null);
        g.dispose();
        return out;
    }
}
