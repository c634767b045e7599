/*
 * Builds a dark palette (grey surfaces, light text, a blue highlight, grey disabled text) and
 * applies it, together with the Fusion style, to the whole application, so tests can check widgets
 * under a dark desktop theme. use_dark_theme changes global state that every later widget in the
 * same test program inherits.
 */
#pragma once

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyleFactory>

namespace hxt::test {

// A dark desktop theme as a user sets one up: Fusion with light text on dark surfaces.
inline QPalette dark_palette() {
  QPalette p;
  const QColor surface(53, 53, 53);
  const QColor field(35, 35, 35);
  const QColor text(230, 230, 230);
  const QColor disabled(127, 127, 127);
  p.setColor(QPalette::Window, surface);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, field);
  p.setColor(QPalette::AlternateBase, surface);
  p.setColor(QPalette::ToolTipBase, field);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, surface);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::Highlight, QColor(42, 130, 218));
  p.setColor(QPalette::HighlightedText, Qt::black);
  // Runs after the colours set above for every group, so only the disabled group of these three
  // text roles is overridden.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, disabled);
  }
  return p;
}

inline void use_dark_theme() {
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setPalette(dark_palette());
}

}  // namespace hxt::test
