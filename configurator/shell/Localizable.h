#pragma once
// A window whose texts can be relabelled from the language file: implement
// retranslate() by calling your form's retranslateUi(this). The configurator
// calls it once at start-up, after installing the English translation, for the
// windows that are relabelled (and never for the others).

namespace dravolt {

class Localizable {
public:
    virtual ~Localizable() = default;
    virtual void retranslate() = 0;
};

}  // namespace dravolt
