#pragma once

#include <QByteArray>
#include <QString>

// Validates a settings document against its XSD schema with Xerces-C. The
// Xerces platform is initialised once per process and each schema loaded once;
// checks from several threads are serialised. Nothing outside the document is
// read: a document type declaration makes the document invalid, and no external
// DTD, entity or schema is fetched.
namespace schemavalidator {

enum class Result {
    Valid,
    Invalid,            // parse or validation errors, or an unusable schema
    PlatformInitFailed, // Xerces-C could not be initialised
};

// content is the settings file's bytes as they were read (without following a symbolic link).
Result validate(const QByteArray &content, const QString &schemaPath);

// validate() as the stores use it: anything but Valid is invalid; a Xerces-C that
// cannot be initialised is logged ("Error - XMLPlatformUtils failed to initialize").
bool isValid(const QByteArray &content, const QString &schemaPath);

} // namespace schemavalidator
