// A discard pile that keeps what was found in sight: every card that ends its flight on this
// pile's anchor leaves its picture here, smaller, and the picture glides to its own place, so
// the pile grows with the player's pairs: a fanned stack beside a player's panel, or a row of
// found pairs in the one-player game. Only the pictures stay; the cards leave the table as
// before.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

class Card;

class DiscardPile final : public engine::Component {
 public:
  // Places in the pile's own space: pair p lies at origin + p x step, the second card of a pair
  // a little beside the first.
  engine::Vec2 origin{0, 0};
  engine::Vec2 step{0, -0.16f};
  engine::Vec2 pairOffset{0.12f, -0.05f};
  float pictureScale = 0.45f;  // world scale of a picture on the pile
  float tilt = 6;              // degrees either way, alternating from picture to picture
  float glide = 0.3f;          // seconds from where the card landed to its place
  // Drawn under the table's cards, so that a card still flying passes over the pile.
  std::string sortingLayer = "Table";
  int sortingOrder = 0;

  // Keeps the picture of a card that has just landed here.
  void Receive(const Card& card);
  // The pictures on the pile, in the order they came.
  std::vector<engine::Transform*> pictures() const;
  // Where picture k belongs, in the pile's own space.
  engine::Vec3 Place(int k) const;

  static void Reflect(engine::TypeBuilder<DiscardPile>& t);

 private:
  std::vector<engine::Ref<engine::Transform>> pictures_;
};
