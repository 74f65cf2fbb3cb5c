// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/configstore.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <pugixml.hpp>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

const char *const RootName = "CONFIG";

ConfigError notWellFormed(const QString &fileName, const QString &reason, qint64 line, qint64 column)
{
    return ConfigError(QStringLiteral("The file \"") + fileName + QStringLiteral("\" is not a well-formed XML document: ") +
                       reason + QStringLiteral(" (line ") + QString::number(line) + QStringLiteral(", column ") +
                       QString::number(column) + QStringLiteral(")."));
}

// pugixml parses fragments as well as documents: it takes a second root element
// or text after the root, leaves undefined entities and a stray "<" or "&" in an
// attribute as they stand, keeps duplicate attributes and control characters. A
// configuration file must be a well-formed document as a whole, so it is read
// once by a strict parser before anything is built from it. Document type
// declarations are refused: nothing here declares entities, and pugixml would
// not expand them.
void checkWellFormed(const QByteArray &content, const QString &fileName)
{
    // Read through a device, the reader decodes the text a few kilobytes at a
    // time instead of the whole file at once.
    QBuffer device;
    device.setData(content);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&device);
    reader.setNamespaceProcessing(false); // XML 1.0 rules only: a colon in a name is no error
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::DTD)
            throw notWellFormed(fileName, QStringLiteral("document type declarations are not allowed"),
                                reader.lineNumber(), reader.columnNumber());
    }
    if (reader.hasError())
        throw notWellFormed(fileName, reader.errorString(), reader.lineNumber(), reader.columnNumber());
}

// 1-based line and column of a byte offset.
std::pair<qint64, qint64> lineAndColumn(const QByteArray &content, qint64 offset)
{
    offset = std::clamp<qint64>(offset, 0, content.size());
    const qint64 lineStart = content.lastIndexOf('\n', offset - 1) + 1;
    return {content.first(offset).count('\n') + 1, offset - lineStart + 1};
}

// XML 1.0 has no way to write these characters, not even as references: they
// are left out of written texts so that every saved file reads back.
bool allowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

QByteArray xmlText(const QString &text)
{
    const auto allowed = [](QChar c) { return !c.isSurrogate() && allowedInXml(c.unicode()); };
    if (std::all_of(text.cbegin(), text.cend(), allowed))
        return text.toUtf8(); // the usual case: nothing to leave out
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            clean += c;
            clean += text.at(++i);
        } else if (allowed(c)) {
            clean += c;
        }
    }
    return clean.toUtf8();
}

// A key component as pugixml takes names: UTF-8 with a closing NUL.
void toName(QStringView text, QVarLengthArray<char, 64> &name)
{
    name.clear();
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) { // rare: a name beyond ASCII
            const QByteArray utf8 = text.toUtf8();
            name.clear();
            name.append(utf8.constData(), utf8.size());
            break;
        }
        name.append(char(c.unicode()));
    }
    name.append('\0');
}

QByteArrayView view(const QVarLengthArray<char, 64> &name)
{
    return QByteArrayView(name.constData(), name.size() - 1);
}

// pugixml hands a written document over in chunks: into memory, or straight into the file.
class ByteArrayWriter final : public pugi::xml_writer {
public:
    explicit ByteArrayWriter(QByteArray &out) : m_out(out) {}
    void write(const void *data, size_t size) override { m_out.append(static_cast<const char *>(data), qsizetype(size)); }

private:
    QByteArray &m_out;
};

class DeviceWriter final : public pugi::xml_writer {
public:
    explicit DeviceWriter(QIODevice &device) : m_device(device) {}
    void write(const void *data, size_t size) override
    {
        if (m_ok && m_device.write(static_cast<const char *>(data), qint64(size)) != qint64(size))
            m_ok = false;
    }
    bool ok() const { return m_ok; }

private:
    QIODevice &m_device;
    bool m_ok = true;
};

void saveDocument(const pugi::xml_document &doc, pugi::xml_writer &writer)
{
    static const char declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    writer.write(declaration, sizeof declaration - 1);
    doc.save(writer, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
}

} // namespace

ConfigStore::ConfigStore() : m_doc(std::make_unique<pugi::xml_document>())
{
    m_doc->append_child(RootName);
}

ConfigStore::ConfigStore(const QString &fileName, Mode mode) : ConfigStore()
{
    m_fileName = fileName;
    if (mode == Mode::Fresh || !QFileInfo::exists(fileName))
        return;

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ConfigError(QStringLiteral("Cannot open the file \"%1\": %2").arg(fileName, file.errorString()));
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ConfigError(QStringLiteral("Cannot read the file \"%1\": %2").arg(fileName, file.errorString()));

    checkWellFormed(content, fileName);
    // Parsed straight into the store's document: a store that throws here is never used.
    const pugi::xml_parse_result result = m_doc->load_buffer(content.constData(), size_t(content.size()));
    if (!result) {
        const auto [line, column] = lineAndColumn(content, qint64(result.offset));
        throw notWellFormed(fileName, QString::fromUtf8(result.description()), line, column);
    }
    if (std::string_view(m_doc->document_element().name()) != RootName)
        throw ConfigError(QStringLiteral("XML file has wrong root element name"));
}

ConfigStore::~ConfigStore()
{
    try {
        Flush();
    } catch (...) {
        // Releasing must not throw; a caller who cares has flushed before.
    }
}

void ConfigStore::OpenKey(const QString &path)
{
    if (path.isEmpty())
        return;
    m_sections.append(path);
    m_sectionNode = nullptr;
}

void ConfigStore::CloseKey()
{
    if (m_sections.isEmpty())
        return;
    m_sections.removeLast();
    m_sectionNode = nullptr;
}

pugi::xml_node ConfigStore::child(pugi::xml_node parent, const Name &name, bool create) const
{
    if (parent.internal_object() == m_lastParent && m_lastName == view(name))
        return pugi::xml_node(m_lastChild);
    // The first child of each name, indexed when the parent is first searched:
    // a section with n numbered elements is read and written in O(n), not O(n^2).
    auto indexed = m_childIndex.find(parent.internal_object());
    if (indexed == m_childIndex.end()) {
        indexed = m_childIndex.insert(parent.internal_object(), {});
        // Backwards, so that of several children of one name the first one stays.
        for (pugi::xml_node c = parent.last_child(); c; c = c.previous_sibling())
            if (c.type() == pugi::node_element)
                indexed->insert(QByteArrayView(c.name()), c.internal_object());
    }
    pugi::xml_node found(indexed->value(view(name)));
    if (!found) {
        if (!create)
            return {};
        found = parent.append_child(name.constData());
        indexed->insert(QByteArrayView(found.name()), found.internal_object());
    }
    m_lastParent = parent.internal_object();
    m_lastName = QByteArrayView(found.name());
    m_lastChild = found.internal_object();
    return found;
}

pugi::xml_node ConfigStore::descend(pugi::xml_node node, QStringView path, bool create) const
{
    Name name;
    qsizetype start = 0;
    while (node && start < path.size()) {
        qsizetype end = path.indexOf(QLatin1Char('/'), start);
        if (end < 0)
            end = path.size();
        if (end > start) {
            toName(path.sliced(start, end - start), name);
            node = child(node, name, create);
        }
        start = end + 1;
    }
    return node;
}

pugi::xml_node ConfigStore::startNode(QStringView key, bool create, Name &attribute) const
{
    pugi::xml_node node = m_doc->document_element();
    const bool fromRoot = key.startsWith(QLatin1Char('/'));
    if (!fromRoot && m_sectionNode) {
        node = pugi::xml_node(m_sectionNode);
    } else if (!fromRoot) {
        for (const QString &section : m_sections) {
            node = descend(node, section, create);
            if (!node)
                return {}; // a missing section is looked up again next time: a write may create it
        }
        m_sectionNode = node.internal_object();
    }
    const qsizetype slash = key.lastIndexOf(QLatin1Char('/'));
    toName(key.sliced(slash + 1), attribute);
    return slash < 0 ? node : descend(node, key.first(slash), create);
}

const char *ConfigStore::readAttribute(QStringView key) const
{
    Name attribute;
    const pugi::xml_node node = startNode(key, false, attribute);
    if (!node || attribute.size() == 1)
        return nullptr;
    const pugi::xml_attribute attr = node.attribute(attribute.constData());
    return attr ? attr.value() : nullptr;
}

void ConfigStore::writeAttribute(QStringView key, const QString &text)
{
    Name attribute;
    pugi::xml_node node = startNode(key, true, attribute);
    if (attribute.size() == 1)
        return;
    const QByteArray value = xmlText(text);
    pugi::xml_attribute attr = node.attribute(attribute.constData());
    if (attr && value == attr.value())
        return;
    if (!attr)
        attr = node.append_attribute(attribute.constData());
    attr.set_value(value.constData());
    m_modified = true;
}

void ConfigStore::RemoveValue(const QString &key)
{
    Name attribute;
    pugi::xml_node node = startNode(key, false, attribute);
    if (!node || attribute.size() == 1)
        return;
    if (node.remove_attribute(attribute.constData()))
        m_modified = true;
}

// The element at path itself: a key that ends in '/' names no attribute.
pugi::xml_node ConfigStore::element(const QString &path) const
{
    Name none;
    return startNode(path.isEmpty() ? QString() : path + QLatin1Char('/'), false, none);
}

int ConfigStore::ElementCount(const QString &path) const
{
    int count = 0;
    for (pugi::xml_node c = element(path).first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            ++count;
    return count;
}

int ConfigStore::AttributeCount(const QString &path) const
{
    const pugi::xml_node node = element(path);
    return int(std::distance(node.attributes_begin(), node.attributes_end()));
}

int ConfigStore::GetValue(const QString &key, int defaultValue) const
{
    const char *text = readAttribute(key);
    if (!text)
        return defaultValue;
    bool ok = false;
    const int value = QByteArrayView(text).toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool ConfigStore::GetValue(const QString &key, bool defaultValue) const
{
    const char *text = readAttribute(key);
    if (!text)
        return defaultValue;
    const QString value = QString::fromUtf8(text);
    if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return defaultValue;
}

QString ConfigStore::GetValue(const QString &key, const QString &defaultValue) const
{
    const char *text = readAttribute(key);
    return text ? QString::fromUtf8(text) : defaultValue;
}

void ConfigStore::SetValue(const QString &key, int value)
{
    writeAttribute(key, QString::number(value));
}

void ConfigStore::SetValue(const QString &key, bool value)
{
    writeAttribute(key, value ? QStringLiteral("True") : QStringLiteral("False"));
}

void ConfigStore::SetValue(const QString &key, const QString &value)
{
    writeAttribute(key, value);
}

QByteArray ConfigStore::toXml() const
{
    QByteArray xml;
    ByteArrayWriter writer(xml);
    saveDocument(*m_doc, writer);
    return xml;
}

void ConfigStore::Flush()
{
    if (!m_modified || m_fileName.isEmpty())
        return;
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ConfigError(QStringLiteral("Cannot create the file \"%1\": %2").arg(m_fileName, file.errorString()));
    // Straight into the file in pugixml's chunks: no copy of the whole document in memory.
    DeviceWriter writer(file);
    saveDocument(*m_doc, writer);
    if (!writer.ok() || !file.commit())
        throw ConfigError(QStringLiteral("Cannot write the file \"%1\": %2").arg(m_fileName, file.errorString()));
    m_modified = false;
}
