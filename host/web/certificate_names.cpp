// The names a TLS certificate is good for, read with OpenSSL.
#include "host/web/certificate_names.h"

#include <arpa/inet.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace vex::host {
namespace {

// Built from pointer and length, because an ASN.1 string need not end in a zero byte.
std::string text(const ASN1_STRING* s) {
    return {reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
            static_cast<std::size_t>(ASN1_STRING_length(s))};
}

// The certificate holds an address as raw bytes, 4 for IPv4 or 16 for IPv6. For other lengths buf
// stays empty, and certificateNames skips the empty text.
std::string addressText(const ASN1_OCTET_STRING* s) {
    char buf[INET6_ADDRSTRLEN] = "";
    int length = ASN1_STRING_length(s);
    if (length == 4 || length == 16)
        inet_ntop(length == 4 ? AF_INET : AF_INET6, ASN1_STRING_get0_data(s), buf, sizeof buf);
    return buf;
}

}  // namespace

std::vector<std::string> certificateNames(const std::string& file) {
    // The file and the certificate are held by owners that release them on each return; an owner
    // holding null does not call its release function.
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(file.c_str(), "r"), std::fclose);
    if (!in) return {};
    std::unique_ptr<X509, void (*)(X509*)> cert(PEM_read_X509(in.get(), nullptr, nullptr, nullptr),
                                                X509_free);
    if (!cert) return {};
    std::vector<std::string> names;
    bool dnsName = false;
    // This is a decoded copy that belongs to the caller, hence the free below. It is null when the
    // extension is absent: the count is then -1, the loop does not run, and the free does nothing.
    auto* alternatives = static_cast<GENERAL_NAMES*>(
        X509_get_ext_d2i(cert.get(), NID_subject_alt_name, nullptr, nullptr));
    for (int i = 0; i < sk_GENERAL_NAME_num(alternatives); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(alternatives, i);
        if (name->type == GEN_DNS) {
            names.push_back(text(name->d.dNSName));
            dnsName = true;
        } else if (name->type == GEN_IPADD) {
            std::string address = addressText(name->d.iPAddress);
            if (!address.empty()) names.push_back(address);
        }
    }
    GENERAL_NAMES_free(alternatives);
    // IP addresses do not set dnsName, so a certificate with only addresses lists those and then
    // its common name.
    if (!dnsName) {
        X509_NAME* subject = X509_get_subject_name(cert.get());
        // The search starts after index -1, that is, at the first entry; if the subject has
        // several common names, the first is taken.
        int at = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
        if (at >= 0)
            names.push_back(text(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at))));
    }
    return names;
}

}  // namespace vex::host
