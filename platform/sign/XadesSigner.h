#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>

class Pkcs12Credential;

// Enveloped XAdES-EPES signature (XAdES 1.3.2) of a whole XML document, on libxml2 and xmlsec.
//
// The signature is appended as the last child of the document element, with the prefix "dsig":
// Canonical XML 1.0 and RSA-SHA256; a reference to the document (enveloped, C14N and an XPath filter
// that drops every signature, SHA-512) and one to the signed properties (SHA-1); KeyInfo with the
// public key and only the signing certificate; Base64 without line breaks. Everything that varies
// between two signatures (Ids, signing time) comes in the parameters, so one document, key and
// parameters always give the same bytes (RSA PKCS#1 v1.5 is deterministic).
//
// A document without a signature of its own is signed directly: those transforms then leave exactly
// its Canonical XML, which is digested without running them. Everything but the document's digest
// and the signature value (signed properties and their digest, KeyInfo, the key) can be prepared
// beforehand, so a caller holding a shared row only digests, signs and writes:
//
//   auto p = XadesSigner::prepare(muestra, credencial, params);   // before taking the row
//   XadesSigner::Result r = XadesSigner::sign(xml, *p);             // while holding it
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

    // What one signature needs besides the document; immutable, may be used from any thread.
    class Prepared;

    // `sample`: a document with the same document element as the ones to be signed (its namespace
    // declarations and xml: attributes are inherited by the canonical forms of the signature's
    // parts); a document whose element differs is still signed right, only slower. The credential
    // may go once this returns. Throws SignError.
    static std::shared_ptr<const Prepared> prepare(const QByteArray &sample, const Pkcs12Credential &credential,
                                                   const Params &params);
    // The same bytes as sign(xml, credential, params) with the prepared credential and parameters.
    static Result sign(const QByteArray &xml, const Prepared &prepared);

    // Throws SignError (BadDocument for input that is no XML, Signing for a library failure).
    static Result sign(const QByteArray &xml, const Pkcs12Credential &credential, const Params &params);
    // Every reference digested through xmlsec's transforms, XPath filter included: how a document
    // that already holds a signature (or a DTD) is signed; the reference of the direct path.
    static Result signWithTransforms(const QByteArray &xml, const Pkcs12Credential &credential, const Params &params);

    static QString signedPropertiesId(const QString &signatureId) { return signatureId + QStringLiteral("-SignedProperties"); }
    static QString keyInfoId(const QString &signatureId) { return signatureId + QStringLiteral("-KeyInfo"); }
    static QString documentReferenceId(const QString &signatureId) { return signatureId + QStringLiteral("-Ref0"); }
};

class XadesSigner::Prepared
{
public:
    ~Prepared();
    Prepared(const Prepared &) = delete;
    Prepared &operator=(const Prepared &) = delete;

private:
    friend class XadesSigner;
    struct Data;
    explicit Prepared(std::unique_ptr<Data> d);
    std::unique_ptr<Data> d;
};
