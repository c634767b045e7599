#pragma once

namespace hxt {

// Paths of the pictures compiled into the program (resources/hxt8120.qrc).
inline constexpr char product_picture_path[] = ":/hxt8120/product.png";
inline constexpr char company_logo_path[] = ":/hxt8120/company_logo.png";
inline constexpr char app_icon_path[] = ":/hxt8120/hxt8120_icon.png";
inline constexpr char datalog_marker_path[] = ":/hxt8120/datalog_marker.png";

// Registers the compiled-in pictures. hxt_ui is a static library, so nothing would pull the
// resource object into a program that never names it; call this before using the paths above.
// Safe to call more than once.
void init_app_resources();

}  // namespace hxt
