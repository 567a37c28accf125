#pragma once
// The actions that can run on the orders of the list (the plugins' actions): what the list needs of
// them is a caption per action and the three calls of a run. An action called on several orders gets
// Before once, Exec once per order (the data set standing on that order) and After once. A failing
// call throws; the run stops there.

#include <QString>

namespace kestrel::data {
class DataSet;
}

namespace kestrel {

class PlatActionList
{
public:
    virtual ~PlatActionList() = default;
    virtual int count() const = 0;
    virtual QString caption(int index) const = 0;
    virtual void Before(int index) = 0;
    // `order` stands on the order the action is to work on.
    virtual void Exec(int index, data::DataSet& order) = 0;
    virtual void After(int index) = 0;
    // The window whose data set `order` was is going: whatever the actions were handed for it must
    // not reach it any more.
    virtual void released(data::DataSet& order) { (void)order; }
};

} // namespace kestrel
