#include "config/configstore.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <pugixml.hpp>

#include <sstream>

namespace {

const char *const RootName = "CONFIG";

// Walks the element components of a path from node; creates missing elements
// when asked, else returns an empty node as soon as one is missing.
pugi::xml_node descend(pugi::xml_node node, const QStringList &components, bool create)
{
    for (const QString &component : components) {
        if (component.isEmpty())
            continue;
        const QByteArray name = component.toUtf8();
        pugi::xml_node child = node.child(name.constData());
        if (!child) {
            if (!create)
                return {};
            child = node.append_child(name.constData());
        }
        node = child;
    }
    return node;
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

    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_buffer(content.constData(), size_t(content.size()));
    if (!result)
        throw ConfigError(QStringLiteral("The file \"%1\" is not a valid XML document: %2 (at byte %3)")
                              .arg(fileName, QString::fromUtf8(result.description()))
                              .arg(qlonglong(result.offset)));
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
    const QByteArray value = text.toUtf8();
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
