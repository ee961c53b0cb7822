#include "schemavalidator.h"

#include <QDebug>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QUrl>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include <memory>

XERCES_CPP_NAMESPACE_USE

namespace schemavalidator {

namespace {

// Xerces-C's platform initialisation is process-wide and not thread-safe; it is
// done once and never undone, and every check runs under this mutex.
QMutex xercesMutex;
bool platformReady = false; // guarded by xercesMutex

// A settings file declares no entities; a handful of expansions is already hostile.
constexpr XMLSize_t entityExpansionLimit = 16;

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

// Ends a parse at a document type declaration (thrown out of the parser's callback).
struct DoctypeFound {};

// Settings files have no document type declaration: one means a crafted file, and
// the parse stops before its internal subset or any entity is read.
class SettingsParser : public XercesDOMParser
{
public:
    explicit SettingsParser(XMLGrammarPool *pool) : XercesDOMParser(nullptr, XMLPlatformUtils::fgMemoryManager, pool) {}

    void doctypeDecl(const DTDElementDecl &, const XMLCh *const, const XMLCh *const, const bool, const bool) override
    {
        throw DoctypeFound();
    }
};

// Nothing outside the settings file itself is ever fetched: no external DTD, no
// external entity, no schema a document names (the grammar is loaded beforehand).
class RefusingEntityResolver : public XMLEntityResolver
{
public:
    InputSource *resolveEntity(XMLResourceIdentifier *) override
    {
        ++refusals;
        static const XMLByte nothing = 0;
        return new MemBufInputSource(&nothing, 0, "refused");
    }
    int refusals = 0;
};

// One grammar pool per schema file, loaded at its first check and kept: the
// schemas have no target namespace, so they cannot share a pool.
struct LoadedSchema {
    std::unique_ptr<XMLGrammarPool> pool;
    QByteArray uri;
};
QMap<QString, std::shared_ptr<LoadedSchema>> loadedSchemas; // guarded by xercesMutex

std::shared_ptr<LoadedSchema> loadSchema(const QString &schemaPath)
{
    const auto known = loadedSchemas.constFind(schemaPath);
    if (known != loadedSchemas.constEnd())
        return *known;
    auto schema = std::make_shared<LoadedSchema>();
    schema->pool = std::make_unique<XMLGrammarPoolImpl>(XMLPlatformUtils::fgMemoryManager);
    // The schema location is a URI, so a path with blanks or '#' is percent-encoded.
    schema->uri = QUrl::fromLocalFile(schemaPath).toEncoded();
    XercesDOMParser loader(nullptr, XMLPlatformUtils::fgMemoryManager, schema->pool.get());
    ParserErrorHandler errorHandler;
    loader.setErrorHandler(&errorHandler);
    loader.setDoNamespaces(true);
    loader.setDoSchema(true);
    const XmlCh schemaFile(QFile::encodeName(schemaPath));
    LocalFileInputSource schemaSource(schemaFile.get());
    if (!loader.loadGrammar(schemaSource, Grammar::SchemaGrammarType, true) || loader.getErrorCount() != 0)
        return nullptr; // not kept: a schema installed later is loaded at the next check
    loadedSchemas.insert(schemaPath, schema);
    return schema;
}

bool runValidation(const QByteArray &content, const QString &schemaPath)
{
    const std::shared_ptr<LoadedSchema> schema = loadSchema(schemaPath);
    if (!schema)
        return false;

    SettingsParser parser(schema->pool.get());
    ParserErrorHandler errorHandler;
    RefusingEntityResolver resolver;
    SecurityManager securityManager;
    securityManager.setEntityExpansionLimit(entityExpansionLimit);
    parser.setErrorHandler(&errorHandler);
    parser.setXMLEntityResolver(&resolver);
    parser.setDisableDefaultEntityResolution(true);
    parser.setLoadExternalDTD(false);
    parser.setSecurityManager(&securityManager);
    parser.setValidationScheme(XercesDOMParser::Val_Always);
    parser.setDoNamespaces(true);
    parser.setDoSchema(true);
    parser.setLoadSchema(false);
    parser.useCachedGrammarInParse(true);
    parser.setValidationConstraintFatal(true);
    const XmlCh schemaUri(schema->uri);
    parser.setExternalNoNamespaceSchemaLocation(schemaUri.get());

    MemBufInputSource xmlSource(reinterpret_cast<const XMLByte *>(content.constData()), XMLSize_t(content.size()),
                                "settings");
    try {
        parser.parse(xmlSource);
    } catch (const DoctypeFound &) {
        return false;
    }
    return parser.getErrorCount() == 0 && resolver.refusals == 0;
}

} // namespace

Result validate(const QByteArray &content, const QString &schemaPath)
{
    QMutexLocker lock(&xercesMutex);
    if (!platformReady) {
        try {
            XMLPlatformUtils::Initialize("en_US");
        } catch (...) {
            return Result::PlatformInitFailed;
        }
        platformReady = true;
    }
    bool valid = false;
    try {
        valid = runValidation(content, schemaPath);
    } catch (...) {
        valid = false;
    }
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
