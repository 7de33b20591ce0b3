// The ids of the category-16 messages between the game and the platform shell. Requests are named
// MID_Request..., reports MID_Notify...; the keys each carries are listed beside it.
#pragma once

#include "Utilities/BroadcastManager.h"

namespace Dadez
{

// Every message of this table travels with this category.
inline constexpr Orvel::MessageCategory kPlatformMessageCategory = Orvel::kMessageCategoryGame;

enum MessageID : int
{
    MID_RequestListDirectory = 1003,   // "dir" s, "extension" s; reply 1004
    MID_NotifyDirectoryListing = 1004, // "count" i; "0", "1", ... s
    MID_RequestCopyFile = 1005,        // "src" s, "dest" s
    MID_RequestAccountLoggedIn = 1007, // reply 1008
    MID_NotifySettingsShown = 1007,    // the same id, as the settings screens send it when their layout has loaded
    MID_NotifyAccountLoggedIn = 1008,  // "loggedIn" i
    MID_RequestAccountLogout = 1009,
    MID_RequestOpenReferralStore = 1010,
    MID_NotifyAppWillResignActive = 1011,
    MID_NotifyAppDidBecomeActive = 1012,
    MID_NotifyDialogueAccepted = 1013,    // "ID" i
    MID_NotifyDialogueDeclined = 1014,    // "ID" i
    MID_NotifyDialogueAlternative = 1015, // "ID" i
    MID_RequestVersion = 1016,            // "verbose" i (optional); reply 1017
    MID_NotifyVersion = 1017,             // "version" s
    MID_RequestBuildInfo = 1018,          // "verbose" i (optional); reply 1019
    MID_NotifyBuildInfo = 1019,           // "version" s, "buildInfo" s
    MID_RequestAuthenticatePlayer = 1020, // answered by the game root with 1021
    MID_NotifyPlayerAuthenticated = 1021,
    MID_RequestRegisterForPush = 1022, // reply 1023
    MID_NotifyRegisteredForPush = 1023,
    MID_NotifyDatabaseReady = 1024,
    MID_RequestOpenURL = 1026,                  // "URLName" i
    MID_RequestConnectionStatus = 1027,         // reply 1028
    MID_NotifyConnectionStatus = 1028,          // "IsConnected" i, "IsConnectedToWifi" i
    MID_RequestLaunchedFromNotification = 1031, // reply 1032 only when launched from a notification
    MID_NotifyLaunchedFromNotification = 1032,
    MID_RequestInitCloudSync = 1033,
    MID_RequestOpenSiblingStorePage = 1035,
    MID_NotifyLevelLoaded = 1036,
    MID_RequestPrepareContentDownloads = 1037,
    MID_RequestCheckForContent = 1038,        // reply 1056 when nothing is due
    MID_RequestContentAvailability = 1039,    // reply 1040
    MID_NotifyContentAvailability = 1040,     // "isDownloadAvailable" i, "downloadSize" f
    MID_NotifyLevelOfTheWeekAvailable = 1041, // "isDownloadAvailable" i, "downloadSize" f
    MID_RequestDownloadContent = 1043,        // reply 1045
    MID_RequestDownloadPackContent = 1044,    // reply 1135, or 1144 when offline
    MID_NotifyContentDownloadStarted = 1045,
    MID_NotifyContentDownloadProgress = 1046, // "downloadProgress" f
    MID_NotifyContentDownloadsFinished = 1047,
    MID_NotifyLevelOfTheWeekDownloadStarted = 1048,
    MID_NotifyLevelOfTheWeekDownloadProgress = 1049, // "downloadProgress" i
    MID_RequestZuzozEverInstalled = 1050,            // reply 1051
    MID_NotifyZuzozEverInstalled = 1051,             // "exists" i
    MID_RequestDownloadZuzozEver = 1052,             // "AssetName" s
    MID_NotifyZuzozEverDownloadProgress = 1053,      // "downloadProgress" f
    MID_RequestStopZuzozEverDownload = 1054,
    MID_NotifyZuzozEverDownloadFailed = 1055,
    MID_NotifyNoContentDownload = 1056,
    MID_RequestTwitterAvailable = 1058, // reply 1059
    MID_NotifyTwitterAvailable = 1059,  // "isAvailable" i
    MID_RequestTwitterLoggedIn = 1060,  // reply 1061
    MID_NotifyTwitterLoggedIn = 1061,   // "isLoggedInTwitter" i
    MID_RequestTwitterLogout = 1063,
    MID_RequestTweet = 1064,             // "message" s, "capture_screen" i
    MID_RequestFacebookAvailable = 1065, // reply 1066
    MID_NotifyFacebookAvailable = 1066,  // "isAvailable" i
    MID_RequestFacebookLoggedIn = 1067,  // reply 1068
    MID_NotifyFacebookLoggedIn = 1068,   // "isLoggedIn" i
    MID_RequestFacebookLogin = 1069,     // "ForceLogin" i (optional)
    MID_RequestFacebookLogout = 1070,
    MID_RequestFacebookPublishPermissions = 1072,    // reply 1073
    MID_NotifyFacebookPublishPermissions = 1073,     // "hasPublishPermissions" i
    MID_RequestHasFacebookPublishPermissions = 1074, // reply 1075
    MID_NotifyHasFacebookPublishPermissions = 1075,  // "hasPublishPermissions" i
    MID_RequestFacebookFeedPost = 1076,              // "message" s
    MID_NotifyGraphicsSettingsChanged = 1077,        // "percent" f
    MID_NotifyLanguageChanged = 1078,
    MID_RequestOpenLocalizedURL = 1079, // "URLName" i
    MID_RequestCloudFetch = 1094,
    MID_RequestCloudAvailable = 1095,        // reply 1096
    MID_NotifyCloudAvailable = 1096,         // "iCloudAvailable" i
    MID_RequestFacebookPackPhotos = 1100,    // "LevelPackID" s
    MID_NotifyLevelStarted = 1101,           // "LevelID" i, "LevelPackID" s
    MID_RequestFacebookLikes = 1102,         // "LevelPackID" s, "LevelID" i; reply 1103
    MID_NotifyFacebookLikes = 1103,          // "NumberLikes" i, "UserLikes" i
    MID_RequestFacebookLike = 1104,          // "LevelPackID" s, "LevelID" i; reply 1105
    MID_NotifyFacebookLikeResult = 1105,     // "LikeSuccessful" i
    MID_RequestFacebookPublishAction = 1106, // "ActionType" s, "ObjectType" s, "ObjectId" s, "Locale" s
    MID_NotifyFacebookActionPublished = 1107,
    MID_RequestPlayMovie = 1108, // "MovieURL" s, "Rect" r, "Loop" i
    MID_RequestStopMovie = 1109,
    MID_RequestShrinkView = 1110, // "ShrinkHeight" f
    MID_NotifyMovieFinished = 1112,
    MID_NotifySoundManagerReinitialized = 1118,
    MID_RequestClearCloudData = 1120,
    MID_NotifyResourcesUnloaded = 1121,
    MID_RequestNotificationInset = 1122, // reply 1123
    MID_NotifyNotificationInset = 1123,  // "height" i
    MID_NotifyDeviceModel = 1129,        // "modelName" s
    MID_RequestCountryCode = 1130,       // reply 1131
    MID_NotifyCountryCode = 1131,        // "CountryCode" s
    MID_RequestVoiceOverCheck = 1132,
    MID_RequestVoiceOverCatalog = 1133,
    MID_RequestStopVoiceOverDownloads = 1134,
    MID_NotifyPackContentDownloadStarted = 1135,
    MID_RequestPackContentCheck = 1136,
    MID_RequestPackContentCatalog = 1137,
    MID_NotifyPackContentAvailability = 1138, // "isDownloadAvailable" i, "downloadSize" f
    MID_RequestStopPackContentDownloads = 1141,
    MID_NotifyPackContentDownloadProgress = 1142, // "downloadProgress" f
    MID_NotifyPackContentInstalled = 1143,
    MID_NotifyPackContentDownloadFailed = 1144,
    MID_NotifyPackContentDownloadCancelled = 1145,
    MID_RequestDownloadLevelOfTheWeek = 1146, // reply 1048, or 1155 when offline
    MID_RequestStopLevelOfTheWeekDownloads = 1147,
    MID_NotifyDialogueTextureButton = 1149,
    MID_NotifyVoiceOverDownloadText = 1150,
    MID_NotifyChallengePackInstalled = 1151,
    MID_RequestRetryLevel = 1152,
    MID_RequestLevelOfTheWeekCatalog = 1153,
    MID_NotifyLevelOfTheWeekInstalled = 1154,      // "AssetStoryLine" i, "NumAssetsDownloading" i
    MID_NotifyLevelOfTheWeekDownloadFailed = 1155, // "assetName" s when known
    MID_RequestTimeUntilDate = 1157,               // "bogwickTime" s; reply 1158
    MID_NotifyTimeUntilDate = 1158,                // "timeInterval" i
    MID_NotifyStorylineTextChanged = 1159,
    MID_NotifyEditorZoom = 1162, // "zoom" f
    MID_NotifyInterstitialDismissed = 1164,
    MID_NotifyContentDownloadFailed = 1167, // "assetName" s
    MID_NotifyRewardLevelStarted = 1169,
    MID_NotifyRewardLevelsAvailable = 1170,
    MID_NotifyVisualHintsClosed = 1178, // "persist" b
    MID_RequestUnlockHint = 1179,       // "UnlockStep" i
};

// The dialogue id of the cloud-sync prompt, whose answers (1013, 1014) the shell handles itself.
inline constexpr int kCloudSyncPromptDialogueId = 17;

// Sends a category-16 message with the given properties, synchronously.
void sendPlatformMessage(int id, const Orvel::PropertyList& properties = Orvel::PropertyList());

} // namespace Dadez
