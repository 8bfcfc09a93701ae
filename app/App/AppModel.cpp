#include "App/AppModel.h"

#include "App/AppEnvironment.h"

#include <utility>

namespace corvane {

AppModel::AppModel(AppEnvironment environment)
    : context_(std::move(environment))
    , sidebar_(context_)
    , list_(context_, sidebar_)
    , reads_(context_)
    , messageActions_(context_, list_, sidebar_)
    , folders_(context_, list_, sidebar_, messageActions_)
    , notices_(context_)
    , commands_(context_, list_, sidebar_, messageActions_, folders_)
    , accountSetup_(context_)
{
}

AppModel::~AppModel()
{
    shutdown();
}

void AppModel::shutdown()
{
    // Every worker that calls into the mail service goes before it.
    accountSetup_.shutdown();
    folders_.shutdown();
    notices_.shutdown();
    sidebar_.shutdown();
    context_.shutdown();
}

}  // namespace corvane
