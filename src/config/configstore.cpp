#include "config/configstore.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>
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
    QXmlStreamReader reader(content);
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
    QString clean;
    clean.reserve(text.size());
    bool dropped = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            clean += c;
            clean += text.at(++i);
        } else if (!c.isSurrogate() && allowedInXml(c.unicode())) {
            clean += c;
        } else {
            dropped = true;
        }
    }
    return (dropped ? clean : text).toUtf8();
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
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_buffer(content.constData(), size_t(content.size()));
    if (!result) {
        const auto [line, column] = lineAndColumn(content, qint64(result.offset));
        throw notWellFormed(fileName, QString::fromUtf8(result.description()), line, column);
    }
    if (std::string_view(doc.document_element().name()) != RootName)
        throw ConfigError(QStringLiteral("XML file has wrong root element name"));
    m_doc->reset(doc);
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

pugi::xml_node ConfigStore::child(pugi::xml_node parent, const QString &name, bool create) const
{
    // The first child of each name, indexed when the parent is first searched:
    // a section with n numbered elements is read and written in O(n), not O(n^2).
    auto indexed = m_childIndex.find(parent.internal_object());
    if (indexed == m_childIndex.end()) {
        indexed = m_childIndex.insert(parent.internal_object(), {});
        for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element && !indexed->contains(QByteArray(c.name())))
                indexed->insert(QByteArray(c.name()), c.internal_object());
    }
    const QByteArray key = name.toUtf8();
    if (pugi::xml_node_struct *found = indexed->value(key))
        return pugi::xml_node(found);
    if (!create)
        return {};
    pugi::xml_node created = parent.append_child(key.constData());
    indexed->insert(key, created.internal_object());
    return created;
}

pugi::xml_node ConfigStore::descend(pugi::xml_node node, const QStringList &components, bool create) const
{
    for (const QString &component : components) {
        if (component.isEmpty())
            continue;
        node = child(node, component, create);
        if (!node)
            return {};
    }
    return node;
}

pugi::xml_node ConfigStore::startNode(const QString &key, bool create, QString *attribute) const
{
    pugi::xml_node node = m_doc->document_element();
    const bool fromRoot = key.startsWith(QLatin1Char('/'));
    if (!fromRoot && m_sectionNode) {
        node = pugi::xml_node(m_sectionNode);
    } else if (!fromRoot) {
        for (const QString &section : m_sections) {
            node = descend(node, section.split(QLatin1Char('/')), create);
            if (!node)
                return {}; // a missing section is looked up again next time: a write may create it
        }
        m_sectionNode = node.internal_object();
    }
    QStringList components = key.split(QLatin1Char('/'));
    *attribute = components.takeLast();
    return descend(node, components, create);
}

const char *ConfigStore::readAttribute(const QString &key) const
{
    QString attribute;
    const pugi::xml_node node = startNode(key, false, &attribute);
    if (!node || attribute.isEmpty())
        return nullptr;
    const pugi::xml_attribute attr = node.attribute(attribute.toUtf8().constData());
    return attr ? attr.value() : nullptr;
}

void ConfigStore::writeAttribute(const QString &key, const QString &text)
{
    QString attribute;
    pugi::xml_node node = startNode(key, true, &attribute);
    if (attribute.isEmpty())
        return;
    const QByteArray name = attribute.toUtf8();
    const QByteArray value = xmlText(text);
    pugi::xml_attribute attr = node.attribute(name.constData());
    if (attr && value == attr.value())
        return;
    if (!attr)
        attr = node.append_attribute(name.constData());
    attr.set_value(value.constData());
    m_modified = true;
}

int ConfigStore::GetValue(const QString &key, int defaultValue) const
{
    const char *text = readAttribute(key);
    if (!text)
        return defaultValue;
    bool ok = false;
    const int value = QString::fromUtf8(text).toInt(&ok, 10);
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
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    m_doc->save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    const std::string text = out.str();
    return QByteArray(text.data(), qsizetype(text.size()));
}

void ConfigStore::Flush()
{
    if (!m_modified || m_fileName.isEmpty())
        return;
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ConfigError(QStringLiteral("Cannot create the file \"%1\": %2").arg(m_fileName, file.errorString()));
    const QByteArray content = toXml();
    if (file.write(content) != content.size() || !file.commit())
        throw ConfigError(QStringLiteral("Cannot write the file \"%1\": %2").arg(m_fileName, file.errorString()));
    m_modified = false;
}
