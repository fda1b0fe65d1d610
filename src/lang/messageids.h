#pragma once

/**
 * The numbered messages by name. The number is the key of the entry in the
 * language files ("104=..."), so a number never changes once it is used;
 * the name says what the message is for. A new message takes the number
 * after the last one and is declared last: the table's size and the newest
 * message both follow from it.
 */
namespace MessageId {
enum : int {
    TemplateClassFileInvalid = 51, // error: the template's class file is missing or does not match its digest
    PackingFailed = 54, // error: packing the work folder produced no archive
    HelpDocumentPath = 61, // the help document, relative to the program folder
    ManifestNotPrepared = 64, // error: the manifest copy could not be made or patched
    PhotoMissing = 70, // error: photo path
    SaveBeforeLoading = 72, // question: save the changes to the named wallpaper before loading another
    SaveChanges = 74, // question: save the changes to the named wallpaper
    PackageExported = 75, // notice: package file path
    ReplacePackage = 76, // question: replace the existing package of this project file
    ReplaceProjectFile = 77, // question: overwrite this project file
    WallpaperNameTerm = 82, // the term for the wallpaper's name in the input dialog
    PhotoNotConverted = 95, // error: photo path, destination path, error code
    RemoveSelectedPhotos = 98, // no longer asked: Undo puts removed photos back
    RemoveAllPhotos = 99, // no longer asked: Undo puts the photos back
    AlignmentFailed = 102, // error: archive path, the alignment tool's output
    BuildFailed = 103, // error box of a failed build: the failing step's text
    TemplateCopyFailed = 104, // error: the template could not be copied into the work folder
    ManifestWritten = 106, // build progress
    AddingPhotos = 107, // build progress
    PhotosAdded = 108, // build progress
    Packing = 109, // build progress
    SigningWithKeyStore = 110, // build progress: key store path
    SigningAndAligning = 111, // build progress
    InstallingOn = 112, // install log: device label
    MainWindowCaption = 113, // main window caption: wallpaper name
    ReloadPhoto = 118, // editor question before reloading the photo
    SavingPhoto = 119, // editor progress: operation text
    SavingPhotoDetail = 120, // editor progress: the editor's caption
    AddingPhotoStatus = 121, // status bar while photos are added: position, count
    AddingPhotoToBuild = 123, // build progress for each photo: path, number, count

    // The user's own work folder, signing key and packages.
    ScratchFolderNotMade = 130, // error: work folder path, the system's reason
    ScratchFolderOfAnotherUser = 131, // error: work folder path
    ScratchFolderNotAFolder = 132, // error: work folder path
    KeyStoreNotMade = 133, // error: key store path, the key tool's output
    KeyStoreMade = 134, // build progress: key store path (to be kept safe)
    PackagePhotosLeftOut = 135, // notice after an import: the entries it does not hold, one a line
    // Hostile files, kept settings, edits in formats that cannot be written
    PhotoNotReadable = 140, // error: the photo's path and why it cannot be read (not a regular file, too large)
    SettingNotStored = 141, // error: setting name, settings file
    EditedPhotoSavedAs = 142, // notice: the photo's path, the file the edited photo went into

    // When things go wrong: tools that hang, devices that cannot take a
    // wallpaper, install failures, full disks, damaged or missing photos.
    ToolTimedOut = 150, // error: tool name, seconds
    ToolStopped = 151, // error: tool name (the user cancelled it)
    InstallCancelled = 152, // install log
    DeviceStateUnauthorized = 153, // device list: the state word of a phone that has not allowed debugging yet
    DeviceStateOffline = 154, // device list: the state word of a phone that does not answer
    DeviceStateNoPermissions = 155, // device list: the state word of a phone this user may not open
    DeviceWithState = 156, // device list: device serial, state word
    AdviceUnauthorized = 157, // notice: device label
    AdviceOffline = 158, // notice: device label
    AdviceNoPermissions = 159, // notice: device label
    AdviceOtherState = 160, // notice: device label, the bridge's state text
    InstallAdviceIncompatible = 161, // install log: signed by another key
    InstallAdviceStorage = 162, // install log: the phone is full
    InstallAdviceDowngrade = 163, // install log: the phone holds a newer version
    InstallAdviceAbis = 164, // install log: the phone's processor cannot run the package
    InstallAdviceConnection = 165, // install log: the connection dropped
    DiskFull = 166, // reason: the disk is full
    FolderNotWritable = 167, // error: folder path, reason
    PhotoDamaged = 168, // build progress: photo path
    PhotosLeftOut = 169, // notice: the photos left out, one a line
    PhotoLeftOutLine = 170, // command-line build: photo path
    NotAPhotoFile = 171, // reason: photo path (a folder, device, pipe or socket)
    SettingsKeptAside = 172, // notice: settings file, the copy it was kept as
    DevicesUnavailable = 173, // error: the device bridge was not set up
    DevicesNotListed = 174, // error: the reason follows on the next lines
    InstallNotStarted = 175, // install log: another install still runs
    XmlFileFilter = 176, // file dialog filter for wallpaper files
    PackageFileFilter = 177, // file dialog filter for wallpaper packages
    LogFileFilter = 178, // file dialog filter for install logs
    SaveInstallLog = 179, // file dialog title
    UnpackInto = 180, // folder dialog title
    PhotosNotAdded = 181, // notice: count of photos that could not be read
    PhotoFormatsRead = 182, // notice detail: the formats that can be added
    WallpaperUnpacked = 183, // status bar: folder
    InstallLogNotSaved = 184, // error: log file, reason
    AboutTitle = 185, // About box title
    AboutText = 186, // About box: version, home page (rich text)
    DevicesListFailed = 187, // error: exit code, the bridge's output
    PhotoUnreadable = 188, // reason: the system's reason why a photo cannot be opened
    PhotoUndecodable = 189, // reason: the decoder's reason why a photo cannot be read
    // The main window's list history, photo count and wallpaper details.
    UndoAddPhotos = 190, // undo step: number of photos added
    UndoRemovePhotos = 191, // undo step: number of photos removed
    UndoClearPhotos = 192, // undo step
    UndoMovePhotos = 193, // undo step
    PhotoCountOne = 194, // status bar: the wallpaper holds one photo
    PhotoCountMany = 195, // status bar: number of photos
    PhotoCountSelected = 196, // status bar: number of photos, number selected
    LabelProblem = 197, // details: the label is empty or holds a line break or control character
    VersionCodeProblem = 198, // details: the version code is not a whole number in range: lowest, highest
    VersionNameProblem = 199, // details: the version name is empty or holds a line break or control character
    PhotoFileMissing = 200, // preview notice: path of a photo whose file is gone
    NoPhotosDropped = 201, // notice: nothing dropped was a photo the program reads
    IdentityStatus = 202, // status bar: package name, version name, version code
    HelpNotFound = 203, // error: help document path
    LabelTooLong = 204, // details: the label is longer than the most: number of characters
    UndoPhotoSavedAsNew = 205, // undo step: an edited photo saved into a new file took the old one's place
    PackageNameOnePart = 206, // details and build: package name
    PackageNameEmptyPart = 207, // details and build: package name
    PackageNamePartInvalid = 208, // details and build: package name, the part

    // The phone view and the editor's closing question.
    SaveEditedPhoto = 210, // editor question before closing with edits: the photo's name
    PhoneViewNoPhoto = 211, // phone view without a photo
    PhoneViewSizes = 212, // phone view: photo width, height, width and height in the wallpaper
    PhoneViewSoft = 213, // phone view: screen width, height, enlargement ("1.8")
    PhoneViewSharp = 214, // phone view: screen width, height
    PhoneViewPans = 215, // phone view: how far the photo travels across the pages, in screen widths
    PhoneViewNoPan = 216, // phone view: the photo does not move across the pages
    PhoneViewSoftBadge = 217, // tool tip of a thumbnail's badge: screen width, height

    // Errors of the core's file and tool handling (218-227).
    XmlNotWellFormed = 218, // error: file path, the parser's reason, line, column
    XmlValueNotStorable = 219, // error: setting name, file path
    ProjectValueNotStorable = 220, // error: project file path, value name
    NotAProject = 221, // error: file path
    PackageProjectNotWritten = 222, // error: package path, the reason
    InstallDeviceGone = 223, // error: the device chosen for the install has gone
    InstallCopyFailed = 224, // error: package path, copy path, the system's reason
    ToolNotStarted = 225, // error: program path, the system's reason
    PhotoPathNotStorable = 226, // error: photo path
    XmlNodeAbsent = 227, // error: a node the program's file must have is missing

    // Saving the APK as a file (230-249); 230-234 also for a package export.
    ApkTargetNoName = 230, // error: no file name for the APK or package
    ApkTargetIsFolder = 231, // error: path
    ApkTargetIsInput = 232, // error: path is the project file or one of its photos
    ApkTargetFolderNotWritable = 233, // error: folder, the system's reason
    ApkTargetNotRegular = 234, // error: path is not a regular file
    ApkIncomplete = 235, // error: archive path, what is missing or wrong
    ApkNotWritten = 236, // error: target path, the system's reason
    ApkWritten = 237, // log: target path
    InstallWithoutCable = 238, // log: how to install the file, naming the key store (path)
    SaveApkTitle = 239, // file dialog caption
    ApkFileFilter = 240, // file dialog filter
    BuildingToFile = 241, // log: target path, before the build starts

    // The editor, images and files (242-255).
    NoPhotoToEdit = 242, // error: the editor was opened without a photo
    EditOutOfMemory = 243, // error: an edit ran out of memory
    ImageOutOfMemory = 244, // error: image width, height
    ArchiveNotWritten = 245, // error: archive path, the reason
    ArchiveNotRead = 246, // error: archive path, the reason
    ArchiveNotExtracted = 247, // error: archive path, the reason
    ImageNotWritten = 248, // error: image path, the reason
    ImageNotRead = 249, // error: image path, the reason
    EditNotSaved = 250, // error: the original photo's path, the reason
    FileNotWritten = 251, // error: file path, the system's reason
    FileNotOpened = 252, // error: file path, the reason
    FileNotRead = 253, // error: file path, the system's reason
    FileTooLarge = 254, // error: file path, the most megabytes
    FileNotOurs = 255, // error: file path, what is wrong with it

    // From here on in the order they were added (256 and above).
    ProjectNotSaved = 256, // error: project file path, the reason

    ZipEntryNameEmpty = 257, // has an empty name
    ZipEntryPathAbsolute = 258, // has an absolute path
    ZipEntryStartsWithDrive = 259, // starts with a drive
    ZipEntryClimbsOut = 260, // climbs out with ".."
    ZipNoFileName = 261, // no file name given
    ZipFolderMissing = 262, // its folder does not exist
    ZipFolderInTheWay = 263, // a folder of that name exists
    ZipEntryNotSetUp = 264, // cannot set up the entry "…": …
    ZipArchiveFinished = 265, // the archive is finished already
    ZipNotAFileEntryName = 266, // "…" is not a file entry name
    ZipNotAFile = 267, // "…" is not a file
    ZipSourceNotRead = 268, // cannot read "…": …
    ZipSourceNotAdded = 269, // cannot add "…"
    ZipFolderEntryNeedsName = 270, // a folder entry needs a name
    ZipFolderNotAdded = 271, // cannot add the folder "…"
    ZipFolderNotSetUp = 272, // cannot set up the folder "…": …
    ZipNotAFolder = 273, // "…" is not a folder
    ZipNotInsideRoot = 274, // "…" does not lie inside "…"
    ZipLinkToFolder = 275, // "…" is a link to a folder
    ZipNeitherFileNorFolder = 276, // "…" is neither a file nor a folder
    ZipNoSuchFile = 277, // there is no such file
    ZipEntryNamed = 278, // the entry "…"
    ZipTooManyEntries = 279, // it holds … entries, more than the … allowed
    ZipEntryIsLink = 280, // is a symbolic link
    ZipEntryNotRegular = 281, // is not a regular file
    ZipEntryWithoutFileName = 282, // has no file name
    ZipEntryDeclaresTooMuch = 283, // declares … bytes, more than the … allowed
    ZipEntriesDeclareTooMuch = 284, // its entries declare more than the … bytes allowed
    ZipTargetFolderNotMade = 285, // cannot create the folder "…": …
    ZipEntryPassesLink = 286, // passes through the link "…"
    ZipEntryNeedsFolderWhereFile = 287, // needs a folder where "…" is a file
    ZipEntryFolderNotMade = 288, // needs the folder "…", which cannot be created: …
    ZipEntryWouldReplace = 289, // would replace "…"
    ZipEntryNotCreated = 290, // cannot be created: …
    ZipEntryNotRead = 291, // cannot be read: …
    ZipUnpacksTooMuch = 292, // it unpacks to more than the … bytes allowed (at the entry "…")
    ZipEntryHoldsTooMuch = 293, // holds more than the … bytes allowed
    ZipEntryNotWritten = 294, // cannot be written: …
    ZipEntrySizeMismatch = 295, // holds … bytes, not the … its header declares
    PackageNoTemporaryFolder = 296, // no temporary folder: …
    PackageNotImported = 297, // Cannot import the wallpaper package "…": …
    PackageNoUnpackFolder = 298, // no folder to unpack it into was given
    PackageTargetNotEmpty = 299, // the folder "…" exists and is not empty
    PackageHoldsNoProject = 300, // it holds no wallpaper project file (an ".xml" file at its top level)
    PackageProjectTooLarge = 301, // its project file "…" is larger than the … MB a project file may have
    XmlTooDeep = 302, // its elements are nested more than … levels deep
    XmlTooManyNodes = 303, // it holds more than … nodes
    XmlValueHoldsCdataEnd = 304, // The value of "…" cannot be written to "…" unfiltered: it holds "]]>".
    BuildVersionCodePlaceOutside = 305, // …: the version code's place … lies outside its … bytes
    BuildManifestNotWritten = 306, // The manifest tool did not write "…" (exit code …).
    ImageNotEnoughMemory = 307, // not enough memory
    FileNotRegular = 308, // it is not a regular file
    EditTypeNotWritable = 309, // images of the type "…" cannot be written
    EditFileMissing = 310, // the file does not exist
    EditNoFileBeside = 311, // no file can be written beside it: …
    EditVersionNotRead = 312, // the edited version "…" cannot be read: …
    EditNotSavedAs = 313, // it cannot be saved as "…": …
    EditNotRenamed = 314, // it cannot be renamed to "…": …
    InstallFailed = 315, // error: the reason the package was not installed
    PhoneViewSoftBySmallPhoto = 316, // phone view: the photo itself is smaller than the screen
    PhoneViewSoftByCap = 317, // phone view: only the pixel cap makes the photo soft
    PhoneViewSoftBadgeByCap = 318, // tool tip of a thumbnail's badge when the cap makes it soft: screen width, height
    BuildNoPhotosFound = 319, // command-line build: warning that no photo of the project was found
    BuildApkWritten = 320, // command-line build: the APK's path
    FolderNotPrivate = 321, // error: folder path, what is wrong with it
    ReasonIsLink = 322, // reason: a folder is a link
    ReasonOtherUsersFolder = 323, // reason: a folder belongs to another user
    ReasonOpenToOthers = 324, // reason: other users may change a folder
    ReasonNotAFolder = 325, // reason: not a folder
    ReasonIsFolder = 326, // reason: a path names a folder
    ReasonIsPipe = 327, // reason: a path names a named pipe
    ReasonIsDevice = 328, // reason: a path names a device
    ReasonIsSocket = 329, // reason: a path names a socket
    ReasonMissing = 330, // reason: nothing has that name
    ReasonLinkToNothing = 331, // reason: a link that leads nowhere
    KeyStoreUnusable = 332, // error: key store path, what is wrong with it
    KeyStoreMadePrivate = 333, // build progress: key store path
    ToolOutputLeftOut = 334, // tool output: the number of bytes left out of the middle of a long output
    ReasonElementAttributes = 335, // reason: the most attributes an element of a file may hold
    ReasonFileAttributes = 336, // reason: the most attributes a file may hold in all
    ReasonDeclaresAttributes = 337, // reason: a file declares attributes in a document type
    OutputIsKeyStore = 338, // error: path is the signing key store
    OutputInWorkFolder = 339, // error: path lies in the work folder, which is emptied at every start
    PhotosMissingFromBuild = 340, // error: the photos of the wallpaper whose files are missing, one a line
    NoPhotoFound = 341, // error: project file path, the photos it names that cannot be found, one a line
    VersionCodeNotANumber = 342, // error: project file path, the version code as written, lowest, highest
    VersionCodeUnusual = 343, // build progress: version code, lowest and highest that app stores take
    LabelUnusual = 344, // build progress: the label
    VersionNameUnusual = 345, // build progress: the version name
    PhotoDamagedData = 346, // build progress: photo path, the decoder's words
    ReasonTooManyScans = 347, // reason: the most scans a JPEG photo may have
    OutputLinkOfOtherUser = 348, // error: path is a link that another user owns
    FilesQueued = 349, // on the terminal of a later start: the running window opens the files once it is free
    RunningCopyUnreachable = 350, // error on the terminal: why the running copy did not take the files
    WifiNoNetwork = 351, // error: no private network address to offer the wallpaper on
    WifiNotStarted = 352, // error: the address the wallpaper could not be offered on, why
    WifiNotPrivate = 353, // reason: an address that is not a private network address
    WifiOffered = 354, // log: the address the wallpaper is offered at, the time the offer ends
    WifiPageOpened = 355, // log: the network address that opened the download page
    WifiDownloadStarted = 356, // log: the network address that started the download
    WifiDownloadBroken = 357, // log: the network address whose download broke off
    WifiDownloaded = 358, // log: the network address that downloaded the wallpaper
    WifiEndedDownloaded = 359, // log and dialog: the offer ended after the download
    WifiEndedTime = 360, // log and dialog: the offer ended at its time limit; its minutes
    WifiEndedByUser = 361, // log and dialog: the user stopped the offer
    WifiEndedRequests = 362, // log and dialog: the offer ended after too many requests
    WifiHowTo = 363, // dialog: what to do with the code
    WifiStopsAt = 364, // dialog: the time the offer ends
    WifiAddressChoice = 365, // dialog: an address to offer on and its interface
    WifiPageTitle = 366, // phone's page: the wallpaper's name
    WifiPageDownload = 367, // phone's page: the button that downloads the file; its name
    WifiPageStarts = 368, // phone's page: the download starts by itself
    WifiPageOpen = 369, // phone's page: how to open the downloaded file
    WifiPageAllow = 370, // phone's page: how to allow the install
    WifiPageWallpaper = 371, // phone's page: how to choose the wallpaper
    WifiPageKey = 372, // no longer shown: the key file to keep, once on the phone's page (the dialog says it)
    WifiKeyFile = 373, // dialog: the key file to keep (its path)
    StopReadingThumbnails = 374, // button under the photo list: stops reading thumbnails
    ReadingThumbnails = 375, // bar under the photo list: thumbnails read so far, count
    PhotosAddedLeftOut = 376, // status after adding photos: how many were added, what was left out
    LeftOutAlreadyInWallpaper = 377, // what was left out: the number of photos already in the wallpaper
    LeftOutEditorBackups = 378, // what was left out: the number of backups the photo editor keeps
    PhotosAlreadyInWallpaper = 379, // notice: the number of chosen photos, all already in the wallpaper
    RecentWallpaperGone = 380, // question: the path of a recent wallpaper whose file is gone
    RecentWallpapersTitle = 381, // title of the recent wallpapers (File menu, welcome panel)
    RecentWallpaperMissing = 382, // a recent wallpaper whose file is gone: its name
    RecentForget = 383, // command: take a recent wallpaper off the list
    RecentForgetMissing = 384, // command: take every recent wallpaper whose file is gone off the list
    RecentNone = 385, // the recent wallpapers menu when it is empty
    ChoosePhoneTitle = 386, // title of the window that chooses one of several phones
    ChoosePhoneText = 387, // text of the window that chooses one of several phones
    ChoosePhoneColumnPhone = 388, // column of the phone chooser: the phone's label
    ChoosePhoneColumnSerial = 389, // column of the phone chooser: the phone's serial number
    ChoosePhoneInstall = 390, // button of the phone chooser
    PreviewNotOpened = 391, // error: the bridge's exit code when the preview did not open and said nothing
    BuildLogTitle = 392, // title of the log panel of a build into a file
    BuildInstallLogTitle = 393, // title of the log panel of a build installed on a phone
    OpenPreviewButton = 394, // button of the log panel: open the wallpaper's preview on the phone
    OpenPreviewHint = 395, // tool tip of the button that opens the wallpaper's preview on the phone
    InstalledNextSteps = 396, // install log after a successful install: the wallpaper's name
    OpeningPreview = 397, // install log: the preview is being opened on the phone
    PreviewOpened = 398, // install log: the preview is open on the phone
    PreviewFailed = 399, // install log: the preview did not open; what the phone said
    PackageNameTooLong = 400, // details and build: the package name's length, the longest Android accepts
    PackageNameEmpty = 401, // details and build: the package name is empty
    InputPrompt = 402, // input dialog: what to type (the thing asked for, in lower case)
    InputExists = 403, // input dialog: the text typed is taken (the thing asked for, in lower case)
    InputEmpty = 404, // input dialog: OK was pressed with nothing typed (the thing asked for, in lower case)
    PhotoOpening = 405, // preview area: a large photo is still being read
    StraightenAngle = 406, // editor, straightening: the angle the drawn line turns the photo by, in degrees
    FramingFocusClamped = 407, // notice line: a photo's focal point lay outside it (photo, the point as stored)
    FramingFocusReset = 408, // notice line: a photo's focal point was no number (photo, the value)
    FramingFitReset = 409, // notice line: an unknown way of framing a photo (photo, the value)
    FramingBarsReset = 410, // notice line: a photo's bars were no colour (photo, the value)
    FramingSecondsReset = 411, // notice line: a photo's time was no number of seconds from 0 to a day (photo, the
                               // value, the value used)
    PhoneSettingReset = 412, // notice line: a phone setting of the project was not one the phone offers (setting, the
                             // value, the value used)
    ValuesCorrected = 413, // notice after loading: values of the wallpaper that were corrected, one a line
    ValueCorrectedLine = 414, // command-line build: a value that was corrected
    NoPhoneSeenNone = 415, // no-phone dialog: the bridge lists no phone at all
    NoPhoneSeenUnauthorized = 416, // no-phone dialog: a phone is listed that has not allowed debugging
    NoPhoneSeenNoPermissions = 417, // no-phone dialog: a phone is listed that this user may not open
    UndoFramePhoto = 418, // undo step: a photo's framing on the phone changed
    PhoneViewFitted = 419, // phone view: the whole photo shows with bars and does not move across the pages
    FilesTurnedAway = 420, // on the terminal of a later start: too many files wait in the running window already
    HandedFilesTurnedAway = 421, // the window's log: a later start's files were not taken, so many wait already
    ReasonTooManyPixels = 422, // reason: a photo declares more pixels than any camera saves (width, height, the most
                               // megapixels)
    ReasonConversionMemory = 423, // reason: converting a photo would take more memory than a photo may take (width,
                                  // height, megabytes needed, megabytes allowed)
    AdviceDamagedPhoto = 424, // what to do with a photo the build refuses as damaged
    AdviceSmallerPhoto = 425, // what to do with a photo the build refuses as too large
    BuildWouldRefuse = 426, // photo list, tooltip of a photo the build would refuse (the reason and what to do)
    PackageTargetIsLink = 427, // the folder "…" to unpack into is a link
    ZipTargetIsLink = 428, // "…" (the folder to extract into) is a link
    FileSizeLimitReached = 429, // reason: the file-size limit of the session (the limit in bytes)
    VersionCodeNegative = 430, // build progress: a negative version code (the code, how Android reads it, lowest and
                               // highest that app stores take)
    WallpaperHasNoPhoto = 431, // command-line build: the project lists no photo (project file)
    PhotoEntryIsEntity = 432, // a photo entry of a project is an entity reference (entry number, entity name)
    PhotoFilterEveryKind = 433, // Add photos: the file filter of every kind the program reads (its patterns)
    PhotoFilterOneKind = 434, // Add photos: the file filter of one kind (its name, its patterns)
    WifiEndStateSent = 435, // Wi-Fi dialog, where the code was: the phone downloaded the wallpaper
    WifiEndStateStopped = 436, // Wi-Fi dialog, where the code was: the offer was stopped
    WifiEndStateExpired = 437, // Wi-Fi dialog, where the code was: the offer's time ran out
    WifiEndStateNotOffered = 438, // Wi-Fi dialog, where the code was: the chosen network could not be offered on
    WifiNextAfterSent = 439, // Wi-Fi dialog: what to do on the phone after the download (the wallpaper's name)
    WifiNextAfterStop = 440, // Wi-Fi dialog: how to send again after the offer ended without a download
    SaveButton = 441, // unsaved-changes question: the button that saves
    DontSaveButton = 442, // unsaved-changes question: the button that goes on without saving
    CancelButton = 443, // unsaved-changes question: the button that goes back to the work
    AdviceThenBuildAgain = 444, // after a phone's advice where the build has stopped and waits for the user
    PhotoTimeSeconds = 445, // a photo's own time in seconds, as the phone view's time box shows and reads it
    PhotoTimeMinutes = 446, // a photo's own time in minutes, as the time box shows and reads it
    PhotoTimeHours = 447, // a photo's own time in hours, as the time box shows and reads it
    PhotoTimeHint = 448, // tool tip of the phone view's time box: the shortest time ("10 s")
    PhoneScreenOnCable = 449, // phone view's screen list: the phone on the cable (model, width, height, density)
    PhoneScreenOnCableNoDensity = 450, // the same for a phone that did not say its density (model, width, height)
    FramingFocusSourceReset = 451, // notice line: an unknown source of a photo's focal point (photo, the value)
    FaceDataNotRead = 452, // the face detector's data file cannot be read (its path)
    FramingPhotosProgress = 453, // bar under the photo list: photos framed automatically so far, count
    FramedAutomatically = 454, // phone view, under the photo: the program proposed the focal point
    FramedByYou = 455, // phone view, under the photo: the user chose the focal point
    UndoFrameAutomatically = 456, // undo step: photos framed automatically on request (count)
    FramingAutomaticallyStopped = 457, // status bar: framing automatically stopped before its photos were looked at

    // Declared after the last message: keep it last.
    AfterLastMessage,
    // The message added last: a language file that holds it is as new as the program.
    NewestMessage = AfterLastMessage - 1,
    MessageCount = AfterLastMessage,
};
} // namespace MessageId
