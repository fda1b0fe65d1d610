package android.util;

import lumra.quillora.tests.wallpaper.PullParser;
import org.xmlpull.v1.XmlPullParser;

public class Xml {
    public static XmlPullParser newPullParser() {
        return new PullParser();
    }
}
