#pragma once
// Where the members of the survey data block go: into an object of a JSON
// tree, or straight into the text of a JSON writer, station by station, so
// that a long survey is written without holding its whole tree first. Both
// give the same text. Used by the survey data classes while they hold their
// data mutex; it keeps nothing of its own.

#include <memory>
#include <string>

#include "Platform/Json.h"

class TJsonBlockSink {
public:
    /// Members are added to the object.
    explicit TJsonBlockSink(plat::JsonObject& obj) : m_obj(&obj) {}
    /// Members are written into the object the writer has open.
    explicit TJsonBlockSink(plat::JsonWriter& writer) : m_writer(&writer) {}

    /// key: [one object per item from first to last, each filled by
    /// fill(item, object)].
    template <class It, class Fill> void vObjectArray(const std::string& key, It first, It last, Fill fill) {
        if (m_writer != nullptr) {
            m_writer->key(key);
            m_writer->beginArray();
            for (It it = first; it != last; ++it) {
                plat::JsonStreamObject item(*m_writer);
                fill(*it, static_cast<plat::JsonObject&>(item));
            }
            m_writer->endArray();
            return;
        }
        auto array = std::make_unique<plat::JsonArray>();
        for (It it = first; it != last; ++it) {
            auto item = std::make_unique<plat::JsonObject>();
            fill(*it, *item);
            array->add(std::move(item));
        }
        m_obj->addPair(key, std::move(array));
    }

    /// key: [one string per item, text(item)].
    template <class It, class Text> void vStringArray(const std::string& key, It first, It last, Text text) {
        if (m_writer != nullptr) {
            m_writer->key(key);
            m_writer->beginArray();
            for (It it = first; it != last; ++it)
                m_writer->string(text(*it));
            m_writer->endArray();
            return;
        }
        auto array = std::make_unique<plat::JsonArray>();
        for (It it = first; it != last; ++it)
            array->add(std::string(text(*it)));
        m_obj->addPair(key, std::move(array));
    }

    /// The members a writer of members adds (a small block such as the
    /// well path): built as a tree, then added or written whole.
    template <class Write> void vMembers(Write write) {
        if (m_writer == nullptr) {
            write(*m_obj);
            return;
        }
        plat::JsonObject members;
        write(members);
        for (const auto& [key, value] : members.pairs()) {
            m_writer->key(key);
            m_writer->value(*value);
        }
    }

private:
    plat::JsonObject* m_obj = nullptr;
    plat::JsonWriter* m_writer = nullptr;
};
