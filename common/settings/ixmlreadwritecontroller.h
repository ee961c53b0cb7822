/*
 * Pure abstract interface: its sixteen methods are all pure virtual, so a settings store must
 * define every one of them before it can be instantiated.
 */
#pragma once

#include "xmlfiletype.h"

#include <QDomElement>
#include <QString>

// The interface both programs' settings stores implement.
class iXMLReadWriteController
{
public:
    virtual bool readXML(XML_FILE_TYPE type) = 0;
    virtual bool writeXML(XML_FILE_TYPE type) = 0;
    virtual int *getAdvanceSetting() = 0;
    virtual int getPltDependencySetting() = 0;
    virtual void setAdvanceSetting(int enabled, int timeout) = 0;
    virtual void setPltDependencySetting(int value) = 0;
    virtual void setDrvDependencySetting(int value) = 0;
    virtual void setAppPath(const QString &path) = 0;
    virtual QString getAppPath() const = 0;
    virtual bool writeWDTAdvancedSettingXML(XML_FILE_TYPE type) = 0;
    virtual bool writeWDTDependencySettingXML(XML_FILE_TYPE type) = 0;
    virtual bool convertStringToBool(const QString &text) = 0;
    // The element is taken by value; a QDomElement is a handle to shared DOM nodes, so the copy is
    // cheap and refers to the same node.
    virtual bool parseWDTAdvancedSetting(QDomElement element, XML_FILE_TYPE type) = 0;
    virtual bool parseWDTPltDependencySetting(QDomElement element, XML_FILE_TYPE type) = 0;
    virtual const QString getXMLFileName(XML_FILE_TYPE type) = 0;
    virtual bool parseXMLFile(XML_FILE_TYPE type) = 0;
    // A virtual destructor lets a store be deleted through an interface pointer and still run the
    // store's own destructor.
    virtual ~iXMLReadWriteController() = default;
};
