#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

class Pkcs12Credential;

// Enveloped XAdES-EPES signature (XAdES 1.3.2) of a whole XML document, on libxml2 and xmlsec.
//
// The signature is appended as the last child of the document element, with the prefix "dsig":
// Canonical XML 1.0 and RSA-SHA256; a reference to the document (enveloped, C14N and an XPath filter
// that drops every signature, SHA-512) and one to the signed properties (SHA-1); KeyInfo with the
// public key and only the signing certificate; Base64 without line breaks. Everything that varies
// between two signatures (Ids, signing time) comes in the parameters, so one document, key and
// parameters always give the same bytes (RSA PKCS#1 v1.5 is deterministic).
class XadesSigner
{
public:
    struct Params {
        QString signatureId;         // Id of dsig:Signature; the other Ids derive from it
        QDateTime signingTime;       // written as the UTC instant with milliseconds and "Z"
        QString policyIdentifier;    // web address of the signature policy
        QString policyHashBase64;    // SHA-256 of the policy document
        QString claimedRole;         // e.g. "Emisor"
        QString dataDescription;     // DataObjectFormat/Description
        QString dataMimeType;        // DataObjectFormat/MimeType
    };

    struct Result {
        QByteArray signedXml;        // UTF-8, XML declaration included
        QString signatureValue;      // text of SignatureValue (Base64)
    };

    // Throws SignError (BadDocument for input that is no XML, Signing for a library failure).
    static Result sign(const QByteArray &xml, const Pkcs12Credential &credential, const Params &params);

    static QString signedPropertiesId(const QString &signatureId) { return signatureId + QStringLiteral("-SignedProperties"); }
    static QString keyInfoId(const QString &signatureId) { return signatureId + QStringLiteral("-KeyInfo"); }
    static QString documentReferenceId(const QString &signatureId) { return signatureId + QStringLiteral("-Ref0"); }
};
