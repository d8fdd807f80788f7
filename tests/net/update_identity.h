#pragma once
// The product identity of the update-check tests, pointed at a scripted server: its product information
// file and the maker's web site are on the server.

#include "framework/platform/product_identity.h"
#include "tests/net/http_test_server.h"

#include <string>

// address and site keep the texts the identity points at; they must outlive the test.
inline void update_identity_set(HttpTestServer& server, std::string& address, std::string& site)
{
    address = server.url("/Products.INI");
    site = server.url("/");
    ProductIdentity& identity = product_identity();
    identity.product_information_file = address.c_str();
    identity.maker_web_site = site.c_str();
    identity.product_name = "Tembrola";
    identity.version = "24.0";
    identity.catalogue_number = 77;
    identity.product_page = "https://ostrevane.invalid/tembrola";
    identity.maker_full_name = "Ostrevane";
    identity.support_mail = "support@ostrevane.invalid";
    identity.update_value_names[0] = "CurrentVersion";
    identity.update_value_names[1] = "Installer";
    identity.update_value_names[2] = "History";
}
