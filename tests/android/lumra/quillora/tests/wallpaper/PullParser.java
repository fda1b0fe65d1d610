package lumra.quillora.tests.wallpaper;

import java.io.IOException;
import java.io.InputStream;
import javax.xml.stream.XMLInputFactory;
import javax.xml.stream.XMLStreamConstants;
import javax.xml.stream.XMLStreamException;
import javax.xml.stream.XMLStreamReader;
import org.xmlpull.v1.XmlPullParser;
import org.xmlpull.v1.XmlPullParserException;

/** The platform's pull parser as next() reports: CDATA sections come as TEXT. */
public final class PullParser implements XmlPullParser {
    private XMLStreamReader reader;
    private int event = START_DOCUMENT;

    @Override
    public void setInput(InputStream inputStream, String inputEncoding) throws XmlPullParserException {
        try {
            XMLInputFactory factory = XMLInputFactory.newFactory();
            factory.setProperty(XMLInputFactory.IS_COALESCING, true);
            factory.setProperty(XMLInputFactory.SUPPORT_DTD, false);
            reader = inputEncoding == null ? factory.createXMLStreamReader(inputStream)
                                           : factory.createXMLStreamReader(inputStream, inputEncoding);
        } catch (XMLStreamException e) {
            throw new XmlPullParserException(e.getMessage());
        }
    }

    @Override
    public int next() throws XmlPullParserException, IOException {
        try {
            while (reader.hasNext()) {
                switch (reader.next()) {
                case XMLStreamConstants.START_ELEMENT:
                    return event = START_TAG;
                case XMLStreamConstants.END_ELEMENT:
                    return event = END_TAG;
                case XMLStreamConstants.CHARACTERS:
                case XMLStreamConstants.CDATA:
                case XMLStreamConstants.SPACE:
                    return event = TEXT;
                default:
                    break;
                }
            }
            return event = END_DOCUMENT;
        } catch (XMLStreamException e) {
            throw new XmlPullParserException(e.getMessage());
        }
    }

    @Override
    public String getName() {
        return event == START_TAG || event == END_TAG ? reader.getLocalName() : null;
    }

    /** As on the platform: null outside a start tag, and for an attribute the element lacks. */
    @Override
    public String getAttributeValue(String namespace, String name) {
        if (event != START_TAG) {
            throw new IndexOutOfBoundsException("no start tag");
        }
        return reader.getAttributeValue(namespace, name);
    }

    @Override
    public String getText() {
        return event == TEXT ? reader.getText() : null;
    }
}
