#include "schemavalidator.h"

#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QUrl>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include <memory>

XERCES_CPP_NAMESPACE_USE

namespace schemavalidator {

namespace {

// Xerces-C's platform initialisation is process-wide and not thread-safe.
QMutex xercesMutex;

// Accepts every report and discards it: a malformed file just ends the parse with errors counted.
class ParserErrorHandler : public ErrorHandler
{
public:
    void warning(const SAXParseException &) override {}
    void error(const SAXParseException &) override {}
    void fatalError(const SAXParseException &) override {}
    void resetErrors() override {}
};

// Owns a transcoded Xerces string.
class XmlCh
{
public:
    explicit XmlCh(const QByteArray &text) : text_(XMLString::transcode(text.constData())) {}
    ~XmlCh() { XMLString::release(&text_); }
    XmlCh(const XmlCh &) = delete;
    XmlCh &operator=(const XmlCh &) = delete;
    const XMLCh *get() const { return text_; }

private:
    XMLCh *text_;
};

bool runValidation(const QByteArray &content, const QString &schemaPath)
{
    XercesDOMParser parser;
    ParserErrorHandler errorHandler;
    parser.setErrorHandler(&errorHandler);

    const XmlCh schemaFile(QFile::encodeName(schemaPath));
    LocalFileInputSource schemaSource(schemaFile.get());
    if (!parser.loadGrammar(schemaSource, Grammar::SchemaGrammarType, false))
        return false;

    // The schema location is a URI, so a path with blanks or '#' is percent-encoded.
    const XmlCh schemaUri(QUrl::fromLocalFile(schemaPath).toEncoded());
    parser.setValidationScheme(XercesDOMParser::Val_Always);
    parser.setDoNamespaces(true);
    parser.setDoSchema(true);
    parser.setValidationConstraintFatal(true);
    parser.setExternalNoNamespaceSchemaLocation(schemaUri.get());

    MemBufInputSource xmlSource(reinterpret_cast<const XMLByte *>(content.constData()), XMLSize_t(content.size()),
                                "settings");
    parser.parse(xmlSource);
    return parser.getErrorCount() == 0;
}

} // namespace

Result validate(const QByteArray &content, const QString &schemaPath)
{
    QMutexLocker lock(&xercesMutex);
    try {
        XMLPlatformUtils::Initialize("en_US");
    } catch (...) {
        return Result::PlatformInitFailed;
    }
    bool valid = false;
    try {
        valid = runValidation(content, schemaPath);
    } catch (...) {
        valid = false;
    }
    XMLPlatformUtils::Terminate();
    return valid ? Result::Valid : Result::Invalid;
}

bool isValid(const QByteArray &content, const QString &schemaPath)
{
    const Result result = validate(content, schemaPath);
    if (result == Result::PlatformInitFailed)
        qInfo("Error - XMLPlatformUtils failed to initialize");
    return result == Result::Valid;
}

} // namespace schemavalidator
