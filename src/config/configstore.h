// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The XML key/value store under the configuration file and the user settings
// file. One store wraps one document with root element CONFIG, its file name,
// a modified flag and a stack of open sections.
//
// A key is "a/b/c": every component but the last names a child element (the
// first of that name), the last names an attribute of the element reached. It
// is resolved from the innermost open section, or from the root when no section
// is open or the key begins with "/". Reading never creates anything; writing
// creates the missing elements and marks the store modified only when the
// attribute's text really changes.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <memory>
#include <stdexcept>

namespace pugi {
class xml_document;
class xml_node;
struct xml_node_struct;
}

// A configuration file that cannot be read, parsed or written.
class ConfigError : public std::runtime_error {
public:
    explicit ConfigError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

class ConfigStore final {
public:
    enum class Mode {
        Fresh,    // the file is not read: the document starts with an empty root
        Existing, // the file is parsed if it exists, else an empty root
    };

    // An in-memory store without a file; Flush writes nothing.
    ConfigStore();
    // Opens the store on a file. Existing mode throws ConfigError when the file
    // cannot be read, is not a well-formed XML document (the message names the
    // line and column), or its root element is not CONFIG.
    ConfigStore(const QString &fileName, Mode mode);
    // Flushes; a failure here is swallowed (call Flush first to see it).
    ~ConfigStore();
    ConfigStore(const ConfigStore &) = delete;
    ConfigStore &operator=(const ConfigStore &) = delete;

    const QString &fileName() const { return m_fileName; }
    bool modified() const { return m_modified; }

    // Opens a section below the current one; an empty path is ignored.
    void OpenKey(const QString &path);
    // Closes the innermost section; nothing when none is open.
    void CloseKey();

    // Integers are decimal text; text that is not a 32-bit integer reads as the default.
    int GetValue(const QString &key, int defaultValue) const;
    // "True"/"False" in any letter case; any other text reads as the default.
    bool GetValue(const QString &key, bool defaultValue) const;
    QString GetValue(const QString &key, const QString &defaultValue) const;
    QString GetValue(const QString &key, const char *defaultValue) const
    {
        return GetValue(key, QString::fromUtf8(defaultValue));
    }

    // How many child elements, and how many attributes, the element at path
    // holds (0 when it is missing; an empty path is the open section): the most
    // entries a numbered list in it can really have, whatever its count says.
    int ElementCount(const QString &path) const;
    int AttributeCount(const QString &path) const;

    void SetValue(const QString &key, int value);
    void SetValue(const QString &key, bool value);
    // Characters that XML cannot hold (control characters, unpaired surrogates) are left out.
    void SetValue(const QString &key, const QString &value);
    void SetValue(const QString &key, const char *value) { SetValue(key, QString::fromUtf8(value)); }
    // Removes the key's attribute (its element stays); nothing when it is missing.
    void RemoveValue(const QString &key);

    // Writes the document when it was modified and a file name is set, then
    // clears the flag. The file is replaced atomically (temporary file in the
    // same folder, then rename), so a failed write keeps the previous file.
    // Throws ConfigError on failure; the flag then stays set.
    void Flush();

    // The document as it would be written.
    QByteArray toXml() const;

private:
    // A component of a key in UTF-8 with a closing NUL; short names stay on the stack.
    using Name = QVarLengthArray<char, 64>;

    // The first child element of that name, created when asked and missing.
    pugi::xml_node child(pugi::xml_node parent, const Name &name, bool create) const;
    // Walks the element components of a path ("a/b"); an empty node as soon as one is missing.
    pugi::xml_node descend(pugi::xml_node node, QStringView path, bool create) const;
    pugi::xml_node startNode(QStringView key, bool create, Name &attribute) const;
    pugi::xml_node element(const QString &path) const;
    const char *readAttribute(QStringView key) const;
    void writeAttribute(QStringView key, const QString &text);

    std::unique_ptr<pugi::xml_document> m_doc;
    QString m_fileName;
    bool m_modified = false;
    QStringList m_sections; // open section paths, outermost first
    // The element of the open sections once resolved; elements are never
    // removed, so it stays valid until the sections change.
    mutable pugi::xml_node_struct *m_sectionNode = nullptr;
    // Per element searched so far: the first child element of each name. The
    // names are those the elements hold, which live as long as the document.
    mutable QHash<pugi::xml_node_struct *, QHash<QByteArrayView, pugi::xml_node_struct *>> m_childIndex;
    // The last child found: the keys of one element come in a row.
    mutable pugi::xml_node_struct *m_lastParent = nullptr;
    mutable pugi::xml_node_struct *m_lastChild = nullptr;
    mutable QByteArrayView m_lastName;
};
